#pragma once

#include "toolkit/Controls.h"

#include <memory>
#include <string>
#include <vector>

class QPainter;
class QPixmap;
class TPopupMenu;

enum class TPenStyle { psSolid, psClear };
enum class TBrushStyle { bsSolid, bsClear };

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::bsSolid;
};

struct TPen {
    TPenStyle Style = TPenStyle::psSolid;
    int Width = 1;
    TColor Color = clBlack;
};

// A typeface for the text of a form and its controls.
struct TFont {
    std::string Name;
    int PixelSize = 0;        // the em size in pixels; 0 leaves the size as it is
    double LetterSpacing = 0; // pixels added between letters (negative: closer)
};

// Drawing surface handed to a paint box's OnPaint handler, or a bitmap's.
class TCanvas {
public:
    explicit TCanvas(QPainter& painter) : Painter(painter) {}
    TBrush Brush;
    TPen Pen;
    // Fills with the brush's colour, whatever its style; right and bottom
    // edges excluded.
    void FillRect(const TRect& rect);
    // A line through the points with the pen: centred on the path, round
    // joins and ends, as wide pens are drawn on the original platform.
    void Polyline(const std::vector<TPoint>& points);
    // A rectangle filled with the brush and outlined with the pen, the pen
    // centred on the pixels of the outline from (Left, Top) to (Right - 1,
    // Bottom - 1); without a pen the fill ends one pixel short of those.
    void Rectangle(const TRect& rect);
    // A rectangle with rounded corners, each a quarter of an ellipse
    // cornerWidth by cornerHeight, filled with the brush and outlined with the
    // pen; its edges are smoothed (antialiased), unlike everything else drawn.
    void RoundRect(const TRect& rect, int cornerWidth, int cornerHeight);

private:
    void UsePenAndBrush();
    QPainter& Painter;
};

// A picture that the program draws on through its canvas; transparent until
// drawn on.
class TBitmap {
public:
    TBitmap(int width, int height);
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    TCanvas& Canvas();
    // The picture as drawn so far (the toolkit's use; ends the drawing, which
    // the canvas starts again if drawn on once more).
    const QPixmap& Picture();

private:
    std::unique_ptr<QPixmap> Pixels;
    std::unique_ptr<QPainter> Painter;
    std::unique_ptr<TCanvas> Surface;
};

// A control that its handler draws. A repaint request only marks it; the
// toolkit draws it later, once for all requests made meanwhile.
class TPaintBox : public TControl {
public:
    TPaintBox(TWinControl* parent, const std::string& name, TColor color = clBtnFace);

    TColor Color;
    // Runs with Canvas set and its brush already set to Color.
    TNotifyEvent OnPaint;
    TCanvas* Canvas = nullptr; // only while OnPaint runs
    // Every button, single or double click.
    TMouseEvent OnMouseDown;
    // Opened when the right button is released over the box.
    TPopupMenu* PopupMenu = nullptr;

    // The repaint request.
    void Invalidate();
    // How many repaint requests were made; tests read it.
    int RepaintRequests() const { return Requests; }

    // The toolkit's hooks (called by the widget; public for the widget only).
    void PaintNow(QPainter& painter);
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void MouseUp(TMouseButton button, int globalX, int globalY);

private:
    int Requests = 0;
};
