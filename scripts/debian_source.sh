#!/usr/bin/env bash
# Fetches one file of a Debian source package (e.g. its original tarball)
# straight from Debian's archive, the way apt checks what it downloads:
#  1. the suite's signed InRelease, whose signature must verify with gpgv
#     against the Debian archive keyring, and whose Codename must be the
#     suite asked for; only the signed text is read from here on;
#  2. the suite's compressed Sources index (main/source/Sources.xz), taken
#     only when its size and SHA-256 match the InRelease line;
#  3. the file, taken only when its size and SHA-256 match the
#     Checksums-Sha256 line of the package's stanza in that index.
# Nothing is unpacked or used before its check passes.
#
#   source scripts/debian_source.sh
#   debian_source_fetch SUITE PACKAGE FILE OUT
#
# Statuses: 0 the checked file is at OUT; 3 the archive is out of reach (a
# download failed: no network, or the file is not there); 1 a check failed
# (a signature that does not verify, a size or SHA-256 mismatch, an index
# that does not list the file): an error, never to be passed over.
# Messages go to standard error, one plain line each.
#
# debian_archive and debian_keyring name the archive and the keyring: the
# ones apt uses on Debian (the tests point them at a made-up archive after
# sourcing this file).

debian_archive=http://deb.debian.org/debian
debian_keyring=/usr/share/keyrings/debian-archive-keyring.gpg

debian_source_log() { echo "debian-source: $*" >&2; }

# debian_download URL OUT MAX-BYTES: 0 when fetched, 3 when out of reach.
debian_download() {
  rm -f "$2"
  if ! curl -fsSL --proto '=http,https,file' --connect-timeout 20 --max-time 300 \
      --max-filesize "$3" -o "$2" "$1" 2>"$2.err"; then
    debian_source_log "cannot download $1 ($(head -c 200 "$2.err" | tr '\n' ' '))"
    rm -f "$2" "$2.err"
    return 3
  fi
  rm -f "$2.err"
}

# debian_check FILE SIZE SHA256 WHAT: 0 when both match, 1 otherwise.
debian_check() {
  local size sum
  size=$(stat -c %s "$1")
  sum=$(sha256sum "$1" | cut -d ' ' -f 1)
  if [ "$size" != "$2" ] || [ "$sum" != "$3" ]; then
    debian_source_log "MISMATCH: $4 has $size bytes, SHA-256 $sum;" \
      "the signed index says $2 bytes, SHA-256 $3"
    return 1
  fi
}

debian_source_fetch() {
  local suite="$1" package="$2" file="$3" out="$4"
  local work status
  case "$suite$package$file" in
    *[!A-Za-z0-9.+~_-]*)
      debian_source_log "refusing an unusual suite, package or file name: $suite $package $file"
      return 1 ;;
  esac
  work=$(mktemp -d "${TMPDIR:-/tmp}/debian-source.XXXXXX") || return 1
  status=0
  debian_source_steps "$suite" "$package" "$file" "$out" "$work" || status=$?
  rm -rf "$work"
  return "$status"
}

debian_source_steps() {
  local suite="$1" package="$2" file="$3" out="$4" work="$5"
  local base="$debian_archive/dists/$suite"

  # 1. The signed release file.
  debian_download "$base/InRelease" "$work/InRelease" 16000000 || return 3
  if [ ! -r "$debian_keyring" ]; then
    debian_source_log "no archive keyring at $debian_keyring to check $suite's InRelease with"
    return 1
  fi
  gpgv --keyring "$debian_keyring" --status-fd 3 --output "$work/Release" "$work/InRelease" \
    3>"$work/gpgv.status" 2>"$work/gpgv.log" || true
  # Good when at least one signature of a key in the keyring verifies and
  # none is bad (signatures of keys the keyring does not hold are passed
  # over, as apt does).
  if ! grep -q '^\[GNUPG:\] VALIDSIG ' "$work/gpgv.status" ||
      grep -q '^\[GNUPG:\] BADSIG ' "$work/gpgv.status" || [ ! -s "$work/Release" ]; then
    debian_source_log "MISMATCH: the signature of $base/InRelease does not verify with $debian_keyring"
    sed 's/^/  /' "$work/gpgv.log" >&2
    return 1
  fi
  local codename
  codename=$(awk '/^Codename: / { print $2; exit }' "$work/Release")
  if [ "$codename" != "$suite" ]; then
    debian_source_log "MISMATCH: $base/InRelease is signed for suite '$codename', not $suite"
    return 1
  fi

  # 2. The Sources index, as the signed file lists it.
  local index=main/source/Sources.xz line sha size
  line=$(awk -v want="$index" '
    /^[^ ]/ { in_sha = ($0 == "SHA256:") ; next }
    in_sha && $3 == want { print $1, $2; exit }' "$work/Release")
  read -r sha size <<<"$line"
  if ! [[ "$sha" =~ ^[0-9a-f]{64}$ && "$size" =~ ^[0-9]{1,10}$ ]]; then
    debian_source_log "$suite's InRelease lists no SHA-256 for $index"
    return 1
  fi
  # By its hash where the archive offers that, so an index published
  # between the two downloads cannot stand in for the listed one.
  local url="$base/$index"
  if grep -qx 'Acquire-By-Hash: yes' "$work/Release"; then
    url="$base/main/source/by-hash/SHA256/$sha"
  fi
  debian_download "$url" "$work/Sources.xz" "$size" || return 3
  debian_check "$work/Sources.xz" "$size" "$sha" "$url" || return 1

  # 3. The file, as the package's stanza lists it.
  local dir
  line=$(xz -dc "$work/Sources.xz" | awk -v want="$package" -v file="$file" '
    BEGIN { RS = ""; FS = "\n" }
    {
      pkg = ""; dir = ""; sha = ""; size = ""; in_sha = 0
      for (i = 1; i <= NF; i++) {
        if ($i ~ /^Package: /) pkg = substr($i, 10)
        else if ($i ~ /^Directory: /) dir = substr($i, 12)
        if ($i ~ /^[^ \t]/) in_sha = ($i ~ /^Checksums-Sha256:/)
        else if (in_sha) { split($i, f, " "); if (f[3] == file) { sha = f[1]; size = f[2] } }
      }
      if (pkg == want && sha != "") { print sha, size, dir; exit }
    }')
  read -r sha size dir <<<"$line"
  if ! [[ "$sha" =~ ^[0-9a-f]{64}$ && "$size" =~ ^[0-9]{1,10}$ &&
          "$dir" =~ ^pool/[A-Za-z0-9/+._-]+$ && "$dir" != *..* ]]; then
    debian_source_log "$suite's Sources index lists no $file for package $package"
    return 1
  fi
  debian_download "$debian_archive/$dir/$file" "$work/$file" "$size" || return 3
  debian_check "$work/$file" "$size" "$sha" "$debian_archive/$dir/$file" || return 1
  mv "$work/$file" "$out"
  debian_source_log "$file checked: SHA-256 $sha, as $suite's signed index lists it"
}

# The version Debian's apt index gives for a source package (empty when it
# lists none).
debian_source_version() {
  apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ { print $2; exit }'
}

# debian_source_unpack PACKAGE VERSION SRC-FOLDER WHO: unpacks the source
# package (patched, as Debian builds it) through `apt-get source`, whose
# signed index checks every download, into SRC-FOLDER once per version, and
# prints its folder. WHO names the caller in messages. Status 1 when the
# source could not be fetched.
debian_source_unpack() {
  local pkg="$1" version="$2" src="$3" who="$4" dir="$3/$1-${2//:/_}"
  if [ ! -e "$dir/.unpacked" ]; then
    rm -rf "$dir" "$src/tmp-$pkg"
    mkdir -p "$src/tmp-$pkg"
    echo "$who: fetching the source of $pkg $version" >&2
    if ! (cd "$src/tmp-$pkg" && apt-get source -q --only-source "$pkg=$version" >&2); then
      rm -rf "$src/tmp-$pkg"
      echo "$who: cannot fetch the source of $pkg $version (is the source archive reachable?)" >&2
      return 1
    fi
    local unpacked
    unpacked=$(find "$src/tmp-$pkg" -mindepth 1 -maxdepth 1 -type d | head -n 1)
    mv "$unpacked" "$dir"
    rm -rf "$src/tmp-$pkg"
    touch "$dir/.unpacked"
  fi
  echo "$dir"
}

# debian_source_build WHO PREFIX SRC NAME PACKAGE: builds one library from
# its Debian source package at the version apt's index gives: runs the
# caller's build_NAME in the unpacked source (under SRC) unless
# PREFIX/.stamp-NAME says this version is built already, then keeps the
# package's copyright as PREFIX/licenses/NAME.txt and writes the stamp. WHO
# names the caller in messages. Status 3 when the source could not be
# fetched (the source archive is out of reach, not a build fault), 1 when
# the index lists no such package; a failing build stops the caller (which
# runs under `set -e`).
debian_source_build() {
  local who="$1" prefix="$2" src="$3" name="$4" pkg="$5" version dir
  local stamp="$2/.stamp-$4"
  version=$(debian_source_version "$pkg")
  if [ -z "$version" ]; then
    echo "$who: no source package $pkg in the apt index" >&2
    return 1
  fi
  if [ -e "$stamp" ] && [ "$(cat "$stamp")" = "$version" ]; then
    return 0
  fi
  dir=$(debian_source_unpack "$pkg" "$version" "$src" "$who") || return 3
  echo "$who: building $name from $pkg $version" >&2
  local started=$SECONDS
  (cd "$dir" && "build_$name" "$dir")
  cp "$dir/debian/copyright" "$prefix/licenses/$name.txt"
  echo "$version" >"$stamp"
  echo "$who: $name built in $((SECONDS - started)) s" >&2
}

# debian_json_into PREFIX: the header-only JSON library from Debian's own
# package (headers, CMake files, licence), so a cross build finds it inside
# PREFIX like every other library.
debian_json_into() {
  local prefix="$1"
  mkdir -p "$prefix/share/cmake" "$prefix/include" "$prefix/licenses"
  cp -r /usr/include/nlohmann "$prefix/include/"
  cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
  cp /usr/share/doc/nlohmann-json3-dev/copyright "$prefix/licenses/json.txt"
}
