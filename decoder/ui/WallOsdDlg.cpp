/*
 * Hosts one subtitle editor as the whole content of a dialog and passes the target box and
 * language switches on to it; setting a target also hides the editor's own close button, leaving
 * the closing to the dialog.
 */
#include "decoder/ui/WallOsdDlg.h"

#include "core/UiTexts.h"
#include "decoder/ui/WallOsdWidget.h"

#include <QVBoxLayout>

WallOsdDlg::WallOsdDlg(const QString &dbPath, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("字幕设置"));
    resize(1100, 640);
    auto *layout = new QVBoxLayout(this);
    widget_ = new WallOsdWidget(dbPath, this);
    widget_->setObjectName(QStringLiteral("widget"));
    layout->addWidget(widget_);
}

void WallOsdDlg::setDialogTarget(int number, int targetValue, const QString &ip)
{
    widget_->setSubtitleTarget(number, targetValue, ip);
    widget_->setCloseButtonHidden(true);
}

void WallOsdDlg::applyLanguageTexts()
{
    widget_->applyLanguageTexts();
    setWindowTitle(Ui_Z_Win);
}
