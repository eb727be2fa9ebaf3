#pragma once
// Mouse and keyboard input as the controls receive it: the shift state (modifier keys and held
// mouse buttons), the button of a press or release, and the event handler types. Positions are in
// the receiving control's own coordinates. Wheel deltas count WheelDeltaPerStep per notch, positive
// when the wheel turns away from the user.
#include <cstdint>
#include <functional>

namespace velodra {

class TObject;

enum class TShiftStateFlag : std::uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle };

class TShiftState {
public:
    constexpr TShiftState() = default;
    constexpr TShiftState(std::initializer_list<TShiftStateFlag> AFlags) {
        for (TShiftStateFlag flag : AFlags) Include(flag);
    }
    constexpr bool Contains(TShiftStateFlag AFlag) const { return (FBits & Bit(AFlag)) != 0; }
    constexpr void Include(TShiftStateFlag AFlag) { FBits = static_cast<std::uint8_t>(FBits | Bit(AFlag)); }
    constexpr void Exclude(TShiftStateFlag AFlag) { FBits = static_cast<std::uint8_t>(FBits & ~Bit(AFlag)); }
    constexpr bool operator==(const TShiftState&) const = default;

private:
    static constexpr std::uint8_t Bit(TShiftStateFlag AFlag) {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(AFlag));
    }
    std::uint8_t FBits = 0;
};

enum class TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };

// The shift-state flag that says a button is held.
constexpr TShiftStateFlag ButtonFlag(TMouseButton AButton) {
    switch (AButton) {
    case TMouseButton::mbRight: return TShiftStateFlag::ssRight;
    case TMouseButton::mbMiddle: return TShiftStateFlag::ssMiddle;
    default: return TShiftStateFlag::ssLeft;
    }
}

constexpr int WheelDeltaPerStep = 120;

using TMouseEvent = std::function<void(TObject* ASender, TMouseButton AButton, TShiftState AShift, float AX, float AY)>;
using TMouseMoveEvent = std::function<void(TObject* ASender, TShiftState AShift, float AX, float AY)>;
using TMouseWheelEvent = std::function<void(TObject* ASender, TShiftState AShift, int AWheelDelta, bool& AHandled)>;
// Key codes of the window system for keys without a character of their own.
namespace vk {
constexpr int Space = 32;
constexpr int Escape = 256;
constexpr int Right = 262;
constexpr int Left = 263;
constexpr int KeypadSubtract = 333;
constexpr int KeypadAdd = 334;
} // namespace vk

// AKey: the window system's key code (GLFW key numbers; letters and digits are their upper-case
// ASCII codes); AKeyChar: the character typed, 0 for none.
using TKeyEvent = std::function<void(TObject* ASender, int& AKey, char32_t& AKeyChar, TShiftState AShift)>;

} // namespace velodra
