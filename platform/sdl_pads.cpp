/*
 * Drives up to four SDL game controllers as the game's pads. Slots fill in the order devices are
 * added. Device-added and device-removed events, taken from SDL's queue at each pump by
 * HandlePendingDeviceEvents, open and close them. TakeButtonEvents then latches each button that
 * went down since the last pump in pressed_. Read merges those latched bits with the buttons held
 * now, so a press shorter than a frame is still seen once. Sticks and triggers are scaled to the
 * PadState ranges.
 */
#include <SDL.h>

#include <algorithm>

#include "platform/sdl_services.h"

namespace plodix {
namespace {

struct ButtonBit {
  SDL_GameControllerButton button;
  std::int32_t bit;
};

// Maps SDL buttons to XInput bits; buttons not listed here never reach the game.
constexpr ButtonBit kButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, kPadDpadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kPadDpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kPadDpadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kPadDpadRight},
    {SDL_CONTROLLER_BUTTON_START, kPadStart},
    {SDL_CONTROLLER_BUTTON_BACK, kPadBack},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, kPadLeftThumb},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, kPadRightThumb},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kPadLeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kPadRightShoulder},
    {SDL_CONTROLLER_BUTTON_A, kPadA},
    {SDL_CONTROLLER_BUTTON_B, kPadB},
    {SDL_CONTROLLER_BUTTON_X, kPadX},
    {SDL_CONTROLLER_BUTTON_Y, kPadY},
};

// Turns the raw trigger axis into 0..1; for example, 16384 gives about 0.5. The clamp keeps raw
// values outside 0..32767 in range.
float Trigger(int raw) { return std::clamp(raw / 32767.0f, 0.0f, 1.0f); }

}  // namespace

bool SdlPads::Start() {
  if (started_) return true;
  // Pads are read whether or not the window has the focus.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!started_) return false;
  // Controllers present at start connect now, in device order.
  SDL_PumpEvents();
  HandlePendingDeviceEvents();
  return true;
}

void SdlPads::Stop() {
  // Closes every slot whether or not the subsystem started, and clears the latched presses.
  for (SDL_GameController*& c : slots_) {
    if (c) SDL_GameControllerClose(c);
    c = nullptr;
  }
  pressed_.fill(0);
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  started_ = false;
}

int SdlPads::SlotOf(SDL_JoystickID id) const {
  for (int i = 0; i < 4; ++i) {
    // Matches by joystick instance ID, which SDL's removed and button events carry.
    if (slots_[i] && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(slots_[i])) == id) {
      return i;
    }
  }
  return -1;
}

void SdlPads::Open(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  // A second added event for a controller already open is ignored, so it never takes two slots.
  if (SlotOf(SDL_JoystickGetDeviceInstanceID(deviceIndex)) >= 0) return;  // already open
  auto free = std::find(slots_.begin(), slots_.end(), nullptr);
  // With all four slots taken, the new controller stays closed. A failed open leaves the slot
  // null, so the slot stays free.
  if (free == slots_.end()) return;  // four pads at most
  *free = SDL_GameControllerOpen(deviceIndex);
}

void SdlPads::Close(SDL_JoystickID id) {
  const int slot = SlotOf(id);
  if (slot < 0) return;
  SDL_GameControllerClose(slots_[slot]);
  slots_[slot] = nullptr;
  // Drops the slot's latched presses, so the next pad in this slot starts with none.
  pressed_[slot] = 0;
}

bool SdlPads::HandleEvent(const SDL_Event& event) {
  if (!started_) return false;
  if (event.type == SDL_CONTROLLERDEVICEADDED) {
    Open(event.cdevice.which);
    return true;
  }
  if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
    Close(event.cdevice.which);
    return true;
  }
  return false;
}

void SdlPads::HandlePendingDeviceEvents() {
  if (!started_) return;
  // Events are taken 16 at a time until none of these two types are left in the queue.
  SDL_Event events[16];
  int n;
  while ((n = SDL_PeepEvents(events, 16, SDL_GETEVENT, SDL_CONTROLLERDEVICEADDED,
                             SDL_CONTROLLERDEVICEREMOVED)) > 0) {
    for (int i = 0; i < n; ++i) HandleEvent(events[i]);
  }
  // A controller that was pulled out without its event reaching us is closed.
  for (SDL_GameController*& c : slots_) {
    if (c && !SDL_GameControllerGetAttached(c)) {
      SDL_GameControllerClose(c);
      c = nullptr;
    }
  }
}

void SdlPads::TakeButtonEvents() {
  // Clears the last pump's latch first, so a press counts only for the frame after the pump that
  // took it.
  pressed_.fill(0);
  if (!started_) return;
  SDL_Event events[32];
  int n;
  while ((n = SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_CONTROLLERBUTTONDOWN,
                             SDL_CONTROLLERBUTTONDOWN)) > 0) {
    for (int i = 0; i < n; ++i) {
      const int slot = SlotOf(events[i].cbutton.which);
      // Presses from a controller that holds no slot are dropped.
      if (slot < 0) continue;
      for (const ButtonBit& b : kButtons) {
        if (b.button == events[i].cbutton.button) pressed_[slot] |= static_cast<std::uint16_t>(b.bit);
      }
    }
  }
}

bool SdlPads::Read(int slot, PadState* out) {
  if (!started_ || slot < 0 || slot > 3 || !slots_[slot]) return false;
  SDL_GameController* c = slots_[slot];
  // A controller detached since the last pump reads as an empty slot.
  if (!SDL_GameControllerGetAttached(c)) return false;
  std::uint16_t bits = pressed_[slot];
  for (const ButtonBit& b : kButtons) {
    if (SDL_GameControllerGetButton(c, b.button)) bits |= static_cast<std::uint16_t>(b.bit);
  }
  PadState s;
  // XInput's button word widened with its sign, as the game has always read it.
  s.buttons = static_cast<std::int16_t>(bits);
  s.leftTrigger = Trigger(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
  s.rightTrigger = Trigger(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
  s.thumbLX = Axis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX));
  s.thumbRX = Axis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX));
  // SDL's vertical axes grow downwards; scaling first and then negating keeps
  // both extremes at exactly +1 and -1.
  s.thumbLY = -Axis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
  s.thumbRY = -Axis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
  *out = s;
  return true;
}

}  // namespace plodix
