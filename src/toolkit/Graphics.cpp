#include "toolkit/Graphics.h"

#include "toolkit/ExceptionDisplay.h"
#include "toolkit/Menus.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace {

QColor ToQt(TColor c) { return QColor(c.Red, c.Green, c.Blue); }

TShiftState ShiftOf(const QMouseEvent* event, bool isDouble)
{
    TShiftState shift;
    const auto modifiers = event->modifiers();
    shift.Shift = modifiers & Qt::ShiftModifier;
    shift.Ctrl = modifiers & Qt::ControlModifier;
    shift.Alt = modifiers & Qt::AltModifier;
    // During a press, buttons() already includes the button that went down, along with any others
    // still held.
    const auto buttons = event->buttons();
    shift.Left = buttons & Qt::LeftButton;
    shift.Right = buttons & Qt::RightButton;
    shift.Middle = buttons & Qt::MiddleButton;
    shift.Double = isDouble;
    return shift;
}

// Returns false for any other button and leaves the output unset, so callers may read it only
// after true.
bool ButtonOf(const QMouseEvent* event, TMouseButton& button)
{
    switch (event->button()) {
    case Qt::LeftButton: button = TMouseButton::mbLeft; return true;
    case Qt::RightButton: button = TMouseButton::mbRight; return true;
    case Qt::MiddleButton: button = TMouseButton::mbMiddle; return true;
    default: return false;
    }
}

class PaintBoxWidget : public QWidget {
public:
    PaintBoxWidget(TPaintBox* box, QWidget* parent) : QWidget(parent), Box(box)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setContextMenuPolicy(Qt::PreventContextMenu); // the pop-up opens on release
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        Box->PaintNow(painter);
    }
    void mousePressEvent(QMouseEvent* event) override { Press(event, false); }
    // Qt sends this in place of the second press, so a double click arrives as two MouseDown
    // calls, the second with Double set.
    void mouseDoubleClickEvent(QMouseEvent* event) override { Press(event, true); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        TMouseButton button;
        if (ButtonOf(event, button)) {
            // The pop-up menu opens at a screen position, so a release is passed on in screen
            // coordinates, while a press is relative to the box.
            const QPoint global = event->globalPosition().toPoint();
            Box->MouseUp(button, global.x(), global.y());
        }
    }

private:
    void Press(QMouseEvent* event, bool isDouble)
    {
        TMouseButton button;
        if (ButtonOf(event, button)) {
            const QPoint at = event->position().toPoint();
            Box->MouseDown(button, ShiftOf(event, isDouble), at.x(), at.y());
        }
    }
    TPaintBox* Box;
};

} // namespace

void TCanvas::FillRect(const TRect& rect)
{
    if (rect.Right <= rect.Left || rect.Bottom <= rect.Top)
        return;
    // Left 2 and Right 5 give a width of 3, which fills columns 2, 3 and 4.
    Painter.fillRect(QRect(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top), ToQt(Brush.Color));
}

void TCanvas::Polyline(const std::vector<TPoint>& points)
{
    if (Pen.Style == TPenStyle::psClear || points.size() < 2)
        return;
    QPainterPath path;
    // Pixel (x, y) covers x..x+1; its centre is the point the path goes through.
    path.moveTo(points[0].X + 0.5, points[0].Y + 0.5);
    for (std::size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i].X + 0.5, points[i].Y + 0.5);
    QPen pen(ToQt(Pen.Color), Pen.Width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Saving and restoring keeps the render hint from affecting what the handler draws next with
    // the same painter.
    Painter.save();
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.strokePath(path, pen);
    Painter.restore();
}

void TCanvas::UsePenAndBrush()
{
    if (Pen.Style == TPenStyle::psClear)
        Painter.setPen(Qt::NoPen);
    else
        Painter.setPen(QPen(ToQt(Pen.Color), Pen.Width));
    if (Brush.Style == TBrushStyle::bsClear)
        Painter.setBrush(Qt::NoBrush);
    else
        Painter.setBrush(ToQt(Brush.Color));
}

void TCanvas::Rectangle(const TRect& rect)
{
    Painter.save();
    Painter.setRenderHint(QPainter::Antialiasing, false);
    UsePenAndBrush();
    Painter.drawRect(QRect(rect.Left, rect.Top, rect.Right - rect.Left - 1, rect.Bottom - rect.Top - 1));
    Painter.restore();
}

void TCanvas::RoundRect(const TRect& rect, int cornerWidth, int cornerHeight)
{
    Painter.save();
    Painter.setRenderHint(QPainter::Antialiasing, true);
    UsePenAndBrush();
    Painter.drawRoundedRect(QRectF(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top),
                            cornerWidth / 2.0, cornerHeight / 2.0);
    Painter.restore();
}

TBitmap::TBitmap(int width, int height) : Pixels(std::make_unique<QPixmap>(width, height))
{
    Pixels->fill(Qt::transparent);
}

TBitmap::~TBitmap() = default;

TCanvas& TBitmap::Canvas()
{
    if (!Painter) {
        Painter = std::make_unique<QPainter>(Pixels.get());
        Surface = std::make_unique<TCanvas>(*Painter);
    }
    return *Surface;
}

const QPixmap& TBitmap::Picture()
{
    Surface.reset();
    Painter.reset(); // a painter's end writes what it drew into the pixmap
    return *Pixels;
}

TPaintBox::TPaintBox(TWinControl* parent, const std::string& name, TColor color) : Color(color)
{
    Attach(new PaintBoxWidget(this, parent->ClientWidget()), name, parent->Display());
}

void TPaintBox::Invalidate()
{
    ++Requests;
    Widget()->update();
}

void TPaintBox::PaintNow(QPainter& painter)
{
    if (!OnPaint)
        return;
    TCanvas canvas(painter);
    canvas.Brush.Color = Color;
    Canvas = &canvas;
    try {
        OnPaint(this);
    } catch (const std::exception& error) {
        // Never show a modal box from inside a paint event: show it next.
        const std::string message = error.what();
        QTimer::singleShot(0, [display = Display(), message] { display->ShowExceptionMessage(message); });
    } catch (...) {
        QTimer::singleShot(0, [display = Display()] { display->ShowExceptionMessage(""); });
    }
    Canvas = nullptr;
}

void TPaintBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    Display()->Dispatch([&] {
        if (OnMouseDown)
            OnMouseDown(this, button, shift, x, y);
    });
}

void TPaintBox::MouseUp(TMouseButton button, int globalX, int globalY)
{
    if (button == TMouseButton::mbRight && PopupMenu)
        PopupMenu->Popup(globalX, globalY);
}
