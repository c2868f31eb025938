#pragma once

#include "toolkit/Controls.h"

#include <vector>

class QPainter;
class TPopupMenu;

enum class TPenStyle { psSolid, psClear };

struct TBrush {
    TColor Color = clWhite;
};

struct TPen {
    TPenStyle Style = TPenStyle::psSolid;
    int Width = 1;
    TColor Color = clBlack;
};

// Drawing surface handed to a paint box's OnPaint handler.
class TCanvas {
public:
    explicit TCanvas(QPainter& painter) : Painter(painter) {}
    TBrush Brush;
    TPen Pen;
    // Fills with the brush; right and bottom edges excluded.
    void FillRect(const TRect& rect);
    // A line through the points with the pen: centred on the path, round
    // joins and ends, as wide pens are drawn on the original platform.
    void Polyline(const std::vector<TPoint>& points);

private:
    QPainter& Painter;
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
