#pragma once

#include "core/ui/FramelessWindow.h"

class QComboBox;
class QLineEdit;
class LayoutCombo;

// Stores the switcher's current state as one of its numbered layouts or
// recalls one, and names the layouts. The device keeps the layouts; the
// names are the program's own (ScomboBox_Layout) and are saved with the
// language file.
class Ui_SaveLoad : public MyFramelessDialog
{
    Q_OBJECT
public:
    explicit Ui_SaveLoad(QWidget *parent = nullptr);

    QComboBox *saveCombo() const;
    QComboBox *loadCombo() const;
    QLineEdit *nameEdit() const { return nameEdit_; }

signals:

public slots:
    // Told when the Matrix page goes away; the dialog keeps nothing of it.
    void SLT_CloseMyDialog();
    void SLT_SetSaveLayout(int index);
    void SLT_SetLoadLayout(int index);

private:
    // Each asks only for a layout picked from its open list.
    LayoutCombo *saveCombo_ = nullptr;
    LayoutCombo *loadCombo_ = nullptr;
    QLineEdit *nameEdit_ = nullptr;
};
