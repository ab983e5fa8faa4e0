/*
 * Builds one list row out of a check box and three fixed-size labels, and paints it blue while the
 * left button is held on it. A press starts the watch: mousePressEvent sets leftHeld_ and puts an
 * application-wide event filter in place, then lets the list have the press. From then on
 * eventFilter recolours the row as the pointer moves and takes itself away once the left button is
 * up.
 */
#include "decoder/ui/itemformat.h"

#include "core/UiTexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

itemformat::itemformat(const QString &ip, int linkSpeed, QWidget *parent)
    : QWidget(parent), check_(new QCheckBox(this)), ip_(new QLabel(this)), mode_(new QLabel(this)),
      speed_(new QLabel(this))
{
    setObjectName(QStringLiteral("itemformat"));
    // A plain QWidget subclass paints a style sheet background only with this attribute; without
    // it the blue and white would not show.
    setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(0);
    check_->setFixedSize(20, 26);
    check_->setObjectName(QStringLiteral("checkBox_Row"));
    ip_->setFixedSize(120, 26);
    // Set before the text, so that an address containing markup characters is shown as typed.
    ip_->setTextFormat(Qt::PlainText);
    ip_->setText(ip);
    ip_->setObjectName(QStringLiteral("label_RowIp"));
    mode_->setFixedSize(135, 26);
    mode_->setObjectName(QStringLiteral("label_RowMode"));
    applyLanguageTexts();
    speed_->setFixedSize(50, 26);
    speed_->setText(speedText(linkSpeed));
    speed_->setObjectName(QStringLiteral("label_RowSpeed"));
    row->addWidget(check_);
    row->addWidget(ip_);
    row->addSpacing(5);
    row->addWidget(mode_);
    row->addWidget(speed_);
    row->addStretch(1);
    setPressed(false);
}

QString itemformat::ip() const { return ip_->text(); }
void itemformat::applyLanguageTexts() { mode_->setText(Slabel_Preview_RowMode); }
void itemformat::setChecked(bool on) { check_->setChecked(on); }
bool itemformat::isChecked() const { return check_->isChecked(); }

void itemformat::setPressed(bool pressed)
{
    // The empty style sheet lets the constructor's setPressed(false) through, although pressed_ is
    // already false then.
    if (pressed == pressed_ && !styleSheet().isEmpty())
        return;
    pressed_ = pressed;
    setStyleSheet(pressed ? QStringLiteral("background-color: blue; ") : QStringLiteral("background-color: white;"));
}

QString itemformat::speedText(int linkSpeed)
{
    switch (linkSpeed) {
    case 1: return QStringLiteral("10M");
    case 2: return QStringLiteral("100M");
    case 3: return QStringLiteral("1000M");
    case 4: return QStringLiteral("10000M");
    default: return QStringLiteral("N/A");
    }
}

void itemformat::mousePressEvent(QMouseEvent *event)
{
    // Blue only while the left button is held on the row: the list
    // underneath takes the press (it selects the row and reports the click),
    // so the button's moves and release are watched on their way to it.
    if (event->button() == Qt::LeftButton && !leftHeld_) {
        leftHeld_ = true;
        setPressed(true);
        qApp->installEventFilter(this);
    }
    event->ignore();
}

bool itemformat::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseMove || type == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // On a release buttons() no longer holds the released button, so the left release ends the
        // watch, while releasing another button with the left still down does not.
        if (!(mouse->buttons() & Qt::LeftButton)) {
            leftHeld_ = false;
            qApp->removeEventFilter(this);
            setPressed(false);
        } else if (type == QEvent::MouseMove) {
            // The filter sees events of other widgets, so the global position is mapped into this
            // row.
            setPressed(rect().contains(mapFromGlobal(mouse->globalPos())));
        }
    }
    return QWidget::eventFilter(watched, event);
}
