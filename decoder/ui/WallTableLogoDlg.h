#pragma once

#include <QDialog>

class WallTableLogoWidget;

// The banner dialog the preview page opens for the box chosen in its list.
class WallTableLogoDlg : public QDialog
{
    Q_OBJECT
public:
    explicit WallTableLogoDlg(const QString &dbPath, QWidget *parent = nullptr);

    void setDialogTarget(int number, int targetValue, const QString &ip);
    void applyLanguageTexts();
    WallTableLogoWidget *editor() const { return widget_; }

private:
    WallTableLogoWidget *widget_ = nullptr;
};
