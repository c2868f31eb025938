#include "toolkit/Controls.h"

#include "toolkit/ExceptionDisplay.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

void TControl::Attach(QWidget* widget, const std::string& name, TExceptionDisplay* display)
{
    Handle = widget;
    Shown = display;
    Name = name;
    widget->setObjectName(QString::fromStdString(name));
    if (widget->parentWidget())
        widget->show();
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    Handle->setGeometry(left, top, width, height);
}

int TControl::Left() const { return Handle->x(); }
int TControl::Top() const { return Handle->y(); }
int TControl::Width() const { return Handle->width(); }
int TControl::Height() const { return Handle->height(); }
bool TControl::Enabled() const { return Handle->isEnabled(); }
void TControl::SetEnabled(bool enabled)
{
    if (Handle->isEnabled() != enabled)
        Handle->setEnabled(enabled);
}

TPanel::TPanel(TWinControl* parent, const std::string& name)
{
    auto* frame = new QFrame(parent->ClientWidget());
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setLineWidth(1);
    Attach(frame, name, parent->Display());
}

TLabel::TLabel(TWinControl* parent, const std::string& name, const std::string& caption)
{
    auto* label = new QLabel(QString::fromStdString(caption), parent->ClientWidget());
    Attach(label, name, parent->Display());
}

// The cast holds because the constructor attached a QLabel.
std::string TLabel::Caption() const { return static_cast<QLabel*>(Widget())->text().toStdString(); }

void TLabel::AdjustSize() { Widget()->adjustSize(); }

TBitBtn::TBitBtn(TWinControl* parent, const std::string& name, const std::string& caption)
{
    auto* button = new QPushButton(QString::fromStdString(caption), parent->ClientWidget());
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, button, [this] { Click(); });
    Attach(button, name, parent->Display());
}

std::string TBitBtn::Caption() const { return static_cast<QPushButton*>(Widget())->text().toStdString(); }

void TBitBtn::Click()
{
    Display()->Dispatch([this] {
        if (OnClick)
            OnClick(this);
    });
}

TStatusBar::TStatusBar(TWinControl* parent, const std::string& name)
{
    auto* bar = new QStatusBar(parent->ClientWidget());
    bar->setSizeGripEnabled(true);
    Attach(bar, name, parent->Display());
}
