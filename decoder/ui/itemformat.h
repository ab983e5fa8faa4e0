#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;

// One row of the preview page's box list: a check box, the box's address,
// the mode label and the link speed.
class itemformat : public QWidget
{
    Q_OBJECT
public:
    itemformat(const QString &ip, int linkSpeed, QWidget *parent = nullptr);

    QString ip() const;
    void applyLanguageTexts();
    void setChecked(bool on);
    bool isChecked() const;
    // Blue while the left button is held on the row, white otherwise.
    void setPressed(bool pressed);

    // "10M", "100M", "1000M", "10000M" for 1 to 4, else "N/A".
    static QString speedText(int linkSpeed);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCheckBox *check_;
    QLabel *ip_;
    QLabel *mode_;
    QLabel *speed_;
    bool pressed_ = false;
    bool leftHeld_ = false;
};
