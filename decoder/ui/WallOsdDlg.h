#pragma once

#include <QDialog>

class WallOsdWidget;

// The subtitle dialog the preview page opens for the box chosen in its list.
class WallOsdDlg : public QDialog
{
    Q_OBJECT
public:
    explicit WallOsdDlg(const QString &dbPath, QWidget *parent = nullptr);

    void setDialogTarget(int number, int targetValue, const QString &ip);
    void applyLanguageTexts();
    WallOsdWidget *editor() const { return widget_; }

private:
    WallOsdWidget *widget_ = nullptr;
};
