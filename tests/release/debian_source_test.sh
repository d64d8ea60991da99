#!/usr/bin/env bash
# The checked download of scripts/debian_source.sh against a made-up archive
# on disk (file:// addresses), signed with a throw-away key: the good case
# gives the file, every tampered or missing piece stops it, and nothing is
# left at the output unless every check passed.
#
#   tests/release/debian_source_test.sh SOURCE-DIR
#
# Skips (77) without gpg, or fails when CI is set.
set -uo pipefail
source_dir="$1"
# shellcheck source=scripts/debian_source.sh
source "$source_dir/scripts/debian_source.sh"

for tool in gpg gpgv curl xz sha256sum; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    if [ -n "${CI:-}" ]; then
      echo "$tool is needed (missing; CI is set, so this fails instead of skipping)"
      exit 1
    fi
    echo "skipped: $tool is needed"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/debian-source-test.XXXXXX")
export GNUPGHOME="$work/gnupg"
cleanup() {
  gpgconf --kill all >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$GNUPGHOME"

newkey() {
  gpg --batch --quiet --pinentry-mode loopback --passphrase '' \
    --quick-gen-key "$1 <$1@example.invalid>" ed25519 sign never 2>/dev/null
}
newkey archive && newkey stranger || { echo "FAILED: cannot make test keys"; exit 1; }
gpg --batch --quiet --export archive >"$work/keyring.gpg"

file=enet_1.3.18+ds.orig.tar.xz
pristine="$work/pristine"
# make_archive DIR CODENAME SIGNER: the package's tarball, a Sources index
# listing it, and the suite's InRelease listing the index.
make_archive() {
  local dir="$1" codename="$2" signer="$3"
  mkdir -p "$dir/pool/main/e/enet" "$dir/dists/trixie/main/source/by-hash/SHA256"
  echo "the source of a library" | xz >"$dir/pool/main/e/enet/$file"
  local tsum tsize
  tsum=$(sha256sum "$dir/pool/main/e/enet/$file" | cut -d ' ' -f 1)
  tsize=$(stat -c %s "$dir/pool/main/e/enet/$file")
  cat <<EOT | xz >"$dir/dists/trixie/main/source/Sources.xz"
Package: other
Version: 1.0-1
Checksums-Sha256:
 $(printf '%064d' 0) 10 $file
Directory: pool/main/o/other

Package: enet
Version: 1.3.18+ds-1
Checksums-Sha256:
 $(printf '%064d' 1) 2045 enet_1.3.18+ds-1.dsc
 $tsum $tsize $file
Directory: pool/main/e/enet
EOT
  local ssum ssize
  ssum=$(sha256sum "$dir/dists/trixie/main/source/Sources.xz" | cut -d ' ' -f 1)
  ssize=$(stat -c %s "$dir/dists/trixie/main/source/Sources.xz")
  cp "$dir/dists/trixie/main/source/Sources.xz" "$dir/dists/trixie/main/source/by-hash/SHA256/$ssum"
  cat >"$work/Release" <<EOT
Origin: Debian
Codename: $codename
Acquire-By-Hash: yes
MD5Sum:
 00000000000000000000000000000000 $ssize main/source/Sources.xz
SHA256:
 $(printf '%064d' 2) 99 main/source/Sources
 $ssum $ssize main/source/Sources.xz
EOT
  gpg --batch --quiet --yes --local-user "$signer" --clearsign \
    -o "$dir/dists/trixie/InRelease" "$work/Release"
}
make_archive "$pristine" trixie archive

# The tampering of each case, done to a copy of the good archive.
by_hash() { echo "$1"/dists/trixie/main/source/by-hash/SHA256/*; }
tamper_none() { :; }
tamper_tarball() { echo "other bytes" | xz >"$1/pool/main/e/enet/$file"; }
tamper_index() {
  local f
  f=$(by_hash "$1")
  xz -dc "$f" | sed 's/^Package: other/Package: othr/' | xz >"$f.new" && mv "$f.new" "$f"
}
tamper_signed_text() { sed -i 's/^Origin: Debian/Origin: Debiam/' "$1/dists/trixie/InRelease"; }
tamper_unsigned() {
  sed -n '/^Origin:/,/^-----BEGIN PGP SIGNATURE/p' "$1/dists/trixie/InRelease" |
    sed '$d' >"$1/dists/trixie/InRelease.new" && mv "$1/dists/trixie/InRelease.new" "$1/dists/trixie/InRelease"
}
tamper_stranger() { make_archive "$1" trixie stranger; }
tamper_codename() { make_archive "$1" forky archive; }
tamper_no_tarball() { rm "$1/pool/main/e/enet/$file"; }
tamper_no_archive() { rm -rf "$1"; }

failed=0
# case NAME TAMPERING FILE STATUS
check_case() {
  local name="$1" tamper="$2" want_file="$3" want="$4" dir="$work/case-$1" out="$work/out-$1"
  cp -a "$pristine" "$dir"
  "tamper_$tamper" "$dir"
  debian_archive="file://$dir"
  debian_keyring="$work/keyring.gpg"
  local status=0
  debian_source_fetch trixie enet "$want_file" "$out" 2>"$work/log-$name" || status=$?
  local ok=1
  [ "$status" = "$want" ] || ok=0
  if [ "$want" = 0 ]; then
    cmp -s "$out" "$pristine/pool/main/e/enet/$file" || ok=0
  else
    [ ! -e "$out" ] || ok=0
  fi
  # A failed check is said plainly.
  if [ "$want" = 1 ] && ! grep -qE 'MISMATCH|lists no' "$work/log-$name"; then ok=0; fi
  if [ "$ok" = 1 ]; then
    echo "ok: $name (status $status)"
  else
    echo "FAILED: $name: status $status, wanted $want; output $([ -e "$out" ] && echo present || echo absent)"
    sed 's/^/  /' "$work/log-$name"
    failed=$((failed + 1))
  fi
}

check_case good                 none          "$file" 0
check_case tarball-altered      tarball       "$file" 1
check_case index-altered        index         "$file" 1
check_case signed-text-altered  signed_text   "$file" 1
check_case unsigned             unsigned      "$file" 1
check_case other-signer         stranger      "$file" 1
check_case other-suite          codename      "$file" 1
check_case file-not-listed      none          enet_9.9.orig.tar.xz 1
check_case tarball-missing      no_tarball    "$file" 3
check_case archive-unreachable  no_archive    "$file" 3

echo "$failed failed"
[ "$failed" -eq 0 ]
