/*
 * Runs the online screen one pass per call: each pass renders the scene, reads the actions and pad
 * 0, then acts on the current page of the one LobbyState. The lobby page picks who plays this
 * machine's side and hosts or joins, the address page edits the join address, and the session page
 * follows CurrentOnlinePhase. Presses count only on an edge against the previous pass, so before,
 * padBefore and keysBefore are renewed at the end of every pass, and on the first pass after
 * opening whatever is held is taken as already seen. A result of 1 also frees the info text and
 * sets ConfirmLatch.
 */
#include "screens/net_lobby.h"

#include <array>
#include <string>
#include <vector>

#include "effects/menu_list.h"
#include "font/text_object.h"
#include "input/actions.h"
#include "game/player_kind.h"
#include "input/settings.h"
#include "media/media.h"
#include "net/session.h"
#include "platform/platform.h"
#include "scene/scene.h"
#include "screens/net_match.h"

namespace plodix {
namespace {

// The page shown; GoTo changes it and resets the cursor and error with it.
enum class Page { kLobby, kAddress, kSession };

// The characters Up and Down cycle through, in this order, with wrap-around.
constexpr char kAddressChars[] = "0123456789.:";
// Typing, and appending with Up or Down, stop at this length.
constexpr std::size_t kMaxAddress = 64;

// index is the selected entry of the current page; cursor is the insert point, 0 to
// address.size(); confirmLatched is true while Menu was held in the last pass, so a held confirm
// never chooses twice.
struct LobbyState {
  Page page = Page::kLobby;
  int index = 0;
  std::string address = "127.0.0.1:" + std::to_string(net::kDefaultPort);
  std::size_t cursor = address.size();
  std::string shown;  // the text of the info object
  TextObject* info = nullptr;
  std::array<bool, 256> keysBefore{};
  ActionRecord before{};
  int padBefore = 0;
  bool confirmLatched = true;
  // The screen was just opened from another one: what is held then was
  // pressed there, and counts here only once let go and pressed again.
  bool fresh = true;
  // Shown under the page's text until GoTo clears it.
  std::string error;
};

// One state for the whole run; ResetOnlineScreens replaces it with defaults.
LobbyState& L() {
  static LobbyState state;
  return state;
}

// Rebuilds only when the text changed or no object exists, adding one line per newline-separated
// piece, so "a\nb" gives two lines and a trailing newline gives an empty last line.
void ShowInfo(const std::string& text) {
  LobbyState& s = L();
  if (s.info && s.shown == text) return;
  FreeTextObject(s.info);
  s.info = CreateTextObject(0, 80, 1280, 400, 1);
  s.shown = text;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    // With end at npos, substr takes the rest of the text.
    AddTextObjectLine(s.info, MainFont, text.substr(start, end - start), 0.5f, 255, -1);
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

// The character a key types in the address, 0 for none.
char TypedChar(int code) {
  // Top-row digits go by offset from kKey1, so kKey1 + 2 types '3'.
  if (code >= kKey1 && code <= kKey9) return static_cast<char>('1' + code - kKey1);
  if (code == kKey0 || code == kKeyNumpad0) return '0';
  if (code == kKeyPeriod || code == kKeyNumpadPeriod) return '.';
  if (code == kKeySemicolon) return ':';
  constexpr int numpad[] = {kKeyNumpad1, kKeyNumpad2, kKeyNumpad3, kKeyNumpad4, kKeyNumpad5,
                            kKeyNumpad6, kKeyNumpad7, kKeyNumpad8, kKeyNumpad9};
  // Numpad codes are matched one by one instead of by offset.
  for (int i = 0; i < 9; ++i) {
    if (code == numpad[i]) return static_cast<char>('1' + i);
  }
  return 0;
}

// Held now but not in the action record of the previous pass.
bool Pressed(const ActionRecord& now, GameAction a) { return now[a] && !L().before[a]; }

// Every key held now counts as seen: only a later press acts.
void LatchKeys() {
  // Snapshot of the keyboard that the next pass's edges are measured against.
  for (int code = 0; code < 256; ++code) L().keysBefore[code] = Plat().keyboard->KeyDown(code);
}

// Codes outside 0 to 255 never count as typing.
bool TypingKey(std::int64_t code) {
  return code == kKeyBackspace || (code >= 0 && code <= 255 && TypedChar(static_cast<int>(code)));
}

// On the address page a key that types (or erases) only types: the menu
// moves it is also bound to (";" is player 1's Right and types ":") come
// only from the other keys bound to them and the pad's d-pad.
void DropTypingKeyMoves(ActionRecord& actions, int padButtons) {
  const Keyboard& keyboard = *Plat().keyboard;
  constexpr struct {
    GameAction action;
    int p1, p2;
    std::int32_t pad;
  } kMoves[] = {{GameAction::Up, kP1Up, kP2Up, kPadDpadUp},
                {GameAction::Down, kP1Down, kP2Down, kPadDpadDown},
                {GameAction::Left, kP1Left, kP2Left, kPadDpadLeft},
                {GameAction::Right, kP1Right, kP2Right, kPadDpadRight}};
  // A move stays when the pad's d-pad holds it, otherwise only when a bound key that does not type
  // is held: with Right bound to ";" alone, pressing ";" types ':' and Right is dropped.
  for (const auto& move : kMoves) {
    if (!actions[move.action] || (padButtons & move.pad)) continue;
    bool held = false;
    for (const int binding : {move.p1, move.p2}) {
      const std::int64_t code = KeyBindings[binding];
      held |= code >= 0 && code <= 255 && !TypingKey(code) && keyboard.KeyDown(static_cast<int>(code));
    }
    if (!held) actions[move.action] = 0;
  }
}

void EditAddress(const ActionRecord& actions) {
  LobbyState& s = L();
  const Keyboard& keyboard = *Plat().keyboard;
  // Each key newly down this pass acts once, in code order: Backspace erases the character before
  // the cursor, a typed character is inserted at the cursor, which then moves past it.
  for (int code = 0; code < 256; ++code) {
    if (!keyboard.KeyDown(code) || s.keysBefore[code]) continue;
    if (code == kKeyBackspace && s.cursor > 0) {
      s.address.erase(--s.cursor, 1);
    } else if (const char c = TypedChar(code); c && s.address.size() < kMaxAddress) {
      s.address.insert(s.cursor++, 1, c);
    }
  }
  // Up and down turn the character under the cursor; left and right move.
  if (Pressed(actions, GameAction::Left) && s.cursor > 0) --s.cursor;
  if (Pressed(actions, GameAction::Right) && s.cursor < s.address.size()) ++s.cursor;
  const bool up = Pressed(actions, GameAction::Up), down = Pressed(actions, GameAction::Down);
  if ((up || down) && s.address.size() <= kMaxAddress) {
    // At the end of the address Up or Down appends '0' while there is room, rather than turning a
    // character.
    if (s.cursor == s.address.size()) {
      if (s.address.size() < kMaxAddress) s.address.push_back('0');
    } else {
      const std::string set = kAddressChars;
      std::size_t i = set.find(s.address[s.cursor]);
      // A character outside the set is taken as the first one.
      if (i == std::string::npos) i = 0;
      // Up adds 1 and Down adds size - 1 modulo 12: ':' (index 11) turns up to '0', and '0' turns
      // down to ':'.
      i = (i + (up ? 1 : set.size() - 1)) % set.size();
      s.address[s.cursor] = set[i];
    }
  }
}

int Choose(const std::vector<std::string>& entries, const ActionRecord& actions) {
  LobbyState& s = L();
  // Up and Down stop at the ends without wrapping; the shared list selection follows, animated.
  if (Pressed(actions, GameAction::Up) && s.index > 0) SelectMenuEntry(--s.index, true);
  if (Pressed(actions, GameAction::Down) && s.index + 1 < static_cast<int>(entries.size())) {
    SelectMenuEntry(++s.index, true);
  }
  DrawMenuList(entries, 850, 450);
  // The selected index on a new Menu press not held over from the last pass, else -1.
  return Pressed(actions, GameAction::Menu) && !s.confirmLatched ? s.index : -1;
}

std::string LocalKindText() {
  switch (OnlineLocalKind()) {
    case PlayerKind::kEasy: return "the computer, easy";
    case PlayerKind::kNormal: return "the computer, normal";
    case PlayerKind::kHard: return "the computer, hard";
    default: return "you";
  }
}

// Which well is this machine's, for the session's pages.
std::string YourWellText() {
  // With no session open the line is empty.
  const int player = OnlineLocalPlayer();
  if (player < 0) return "";
  return std::string("Your well: player ") + (player == 0 ? "1, on the left" : "2, on the right") +
         (OnlineLocalKind() == PlayerKind::kHuman ? "" : " (played by " + LocalKindText() + ")");
}

void GoTo(Page page) {
  LobbyState& s = L();
  s.page = page;
  s.index = 0;
  s.error.clear();
  // Unanimated, so a new page starts on its first entry at once.
  SelectMenuEntry(0, false);
}

}  // namespace

void OpenOnlineLobby() {
  GoTo(Page::kLobby);
  // A new opening ignores a confirm held from the screen before, and fresh latches every held key
  // on the first pass.
  L().confirmLatched = true;
  L().fresh = true;
}

void OpenOnlineSession() {
  GoTo(Page::kSession);
  L().confirmLatched = true;
  L().fresh = true;
}

const std::string& OnlineAddressText() { return L().address; }

int OnlineScreen() {
  LobbyState& s = L();
  RenderScene();
  ActionRecord actions = ReadActions(nullptr);
  PadState pad;
  const int padButtons = Plat().pads->Read(0, &pad) ? pad.buttons : 0;
  // Filtered before the fresh latch, so the latched record and the later edges use the same moves.
  if (s.page == Page::kAddress) DropTypingKeyMoves(actions, padButtons);
  if (s.fresh) {
    // Held keys and buttons are taken as already seen (a held Escape from
    // the game must not also leave the page that follows it).
    s.fresh = false;
    s.before = actions;
    s.padBefore = padButtons;
    LatchKeys();
  }
  // Escape and the pad's Back are edges against the previous pass, read apart from the action
  // record.
  const bool escape = Plat().keyboard->KeyDown(kKeyEscape) && !s.keysBefore[kKeyEscape];
  const bool padBack = (padButtons & kPadBack) && !(s.padBefore & kPadBack);
  const bool back = escape || padBack;
  int result = 0;
  switch (s.page) {
    case Page::kLobby: {
      // Left and right choose who plays this machine's side.
      constexpr PlayerKind kKinds[] = {PlayerKind::kHuman, PlayerKind::kEasy, PlayerKind::kNormal,
                                       PlayerKind::kHard};
      int kind = 0;
      while (kind < 3 && kKinds[kind] != OnlineLocalKind()) ++kind;
      if (Pressed(actions, GameAction::Left)) kind = (kind + 3) % 4;
      if (Pressed(actions, GameAction::Right)) kind = (kind + 1) % 4;
      SetOnlineLocalKind(kKinds[kind]);
      ShowInfo("Online versus\nYou play: " + LocalKindText() + " (Left/Right to change)" +
               (s.error.empty() ? std::string() : "\n" + s.error));
      const int chosen = Choose({"Host a game", "Join a game", "Back"}, actions);
      if (chosen == 0) {
        std::string error;
        // A failed host stays on the lobby page and shows the error.
        if (StartOnlineHost(net::kDefaultPort, &error)) {
          GoTo(Page::kSession);
        } else {
          s.error = error;
        }
      } else if (chosen == 1) {
        GoTo(Page::kAddress);
        // Editing resumes with the cursor at the end of the address.
        s.cursor = s.address.size();
      } else if (chosen == 2 || back) {
        result = 1;
      }
      break;
    }
    case Page::kAddress: {
      EditAddress(actions);
      std::string shown = s.address;
      shown.insert(s.cursor, "|");
      ShowInfo("Join a game at\n" + shown + "\nDigits, dots and a colon; Return joins, Escape goes back" +
               (s.error.empty() ? std::string() : "\n" + s.error));
      if (Pressed(actions, GameAction::Menu) && !s.confirmLatched) {
        std::string error;
        // A failed join keeps the typed address and shows the error on the page.
        if (StartOnlineJoin(s.address, &error)) {
          GoTo(Page::kSession);
        } else {
          s.error = error;
        }
      } else if (back) {
        GoTo(Page::kLobby);
      }
      break;
    }
    case Page::kSession:
      switch (CurrentOnlinePhase()) {
        case OnlinePhase::kNone:
          // With no session open the session page falls back to the lobby.
          GoTo(Page::kLobby);
          break;
        case OnlinePhase::kWaiting:
        case OnlinePhase::kPlaying:
          ShowInfo(OnlineStatusText() + "\n" + YourWellText());
          // Cancelling goes back to the lobby page, not to the main menu.
          if (Choose({"Cancel"}, actions) == 0 || back) {
            CloseOnline();
            GoTo(Page::kLobby);
          }
          break;
        case OnlinePhase::kAfterGame: {
          const bool mine = OnlineRematchAsked(true), theirs = OnlineRematchAsked(false);
          ShowInfo(std::string("Game over\n") + OnlineResultText() + "\n" + YourWellText() + "\n" +
                   (mine ? "Waiting for the other player to agree" : theirs ? "The other player wants a rematch" : ""));
          const int chosen = Choose({"Rematch", "Leave"}, actions);
          if (chosen == 0) {
            // The page stays as it is; the text then reports that this side is waiting for the
            // other to agree.
            AskOnlineRematch();
          } else if (chosen == 1 || back) {
            CloseOnline();
            result = 1;
          }
          break;
        }
        case OnlinePhase::kEnded:
          ShowInfo(OnlineEndMessage());
          if (Choose({"Back"}, actions) == 0 || back) {
            CloseOnline();
            result = 1;
          }
          break;
      }
      break;
  }
  if (s.info) DrawTextObject(s.info);
  // This pass's input becomes the baseline the next pass's edges are measured against.
  s.confirmLatched = actions[GameAction::Menu] != 0;
  s.before = actions;
  s.padBefore = padButtons;
  LatchKeys();
  if (result == 1) {
    ConfirmLatch = 1;
    // Freed so the next opening builds its text anew.
    FreeTextObject(s.info);
    s.info = nullptr;
  }
  return result;
}

void ResetOnlineScreens() {
  // Back to the defaults: the lobby page, the default address with the cursor at its end, and a
  // held confirm latched.
  L() = LobbyState{};
  SetOnlineLocalKind(PlayerKind::kHuman);
}

}  // namespace plodix
