#pragma once

// Basic types of the window toolkit adapter: the object root, colours,
// geometry, mouse events and the exception classes handlers raise.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

struct TShiftState {
    bool Shift = false, Alt = false, Ctrl = false;
    bool Left = false, Right = false, Middle = false;
    bool Double = false; // the press is the second of a double click
};

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;

// A colour as red, green, blue.
struct TColor {
    std::uint8_t Red = 0, Green = 0, Blue = 0;
    friend bool operator==(const TColor&, const TColor&) = default;
};

// The map's colours come from the view's colour table; these are the
// toolkit's own defaults.
inline constexpr TColor clBlack {0, 0, 0};
inline constexpr TColor clWhite {255, 255, 255};
inline constexpr TColor clBtnFace {240, 240, 240};

struct TPoint {
    int X = 0, Y = 0;
};

// Left and top included, right and bottom excluded.
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The base of every exception a handler raises on purpose; whatever escapes
// a handler reaches the application's exception display.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// A text that is not a number where one is needed.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A control property set to a value the control cannot take.
class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};
