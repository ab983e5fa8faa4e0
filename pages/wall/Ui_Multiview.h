#pragma once

#include "link/decode/ReplyPages.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class MyCustomView;

// The "Multiview" tab: the multiview entries the switcher reported, the
// graphical window editor of the selected one and a form for the numbers of
// one window. Every value lives in the device's multiview records; the page
// and the editor edit them in place and then send.
class Ui_Multiview : public QWidget, public MultiviewReplies
{
    Q_OBJECT
public:
    // ---- replies of the switcher (MultiviewReplies) ----
    void multiviewRefresh(MultiviewRefresh what, quint32 entry, int window) override;

    Ui_Multiview();
    ~Ui_Multiview() override;

    // keepContents false also refills the multiview list.
    void applyLanguageTexts(bool firstTime, bool keepContents);

    void refreshMultiviewList();
    void updateMultiviewResolution(quint32 entry);
    void refreshWindowFromTable(quint32 entry, quint32 window);
    void updateWindowGeometry(quint32 entry, quint32 window);
    void updateWindowLayer(quint32 entry, quint32 window);
    void updateWindowStatus(quint32 entry, quint32 window);

    MyCustomView *editor() const { return view_; }

signals:

public slots:
    void SLT_MV_Select(int index);
    void SLT_CurrentWindow(int index);
    void SLT_SyncMV_WinInfo(unsigned char window);
    void SLT_Refresh_DispalyWindowList();
    void SLT_SetMultiview();
    // Every link starts from an empty list: the count seen at the previous
    // fill belongs to the former link.
    void SLT_ConnectStatus(bool connected);

private:
    void buildUi();
    bool isShown(quint32 entry, quint32 window) const;
    // Draws the entry's windows from the table without asking the device.
    void showEntryFromTable(quint32 entry);
    // No window of any device shown: empty fields, no status or layer.
    void clearWindowForm();
    void showInputSource(const QString &name);

    QLabel *selectLabel_ = nullptr;
    QComboBox *selectBox_ = nullptr;
    QLabel *displayLabel_ = nullptr;
    MyCustomView *view_ = nullptr;
    QGroupBox *infoGroup_ = nullptr;
    QLabel *windowLabel_ = nullptr;
    QComboBox *windowBox_ = nullptr;
    QLabel *statusLabel_ = nullptr;
    QComboBox *statusBox_ = nullptr;
    QLabel *layerLabel_ = nullptr;
    QComboBox *layerBox_ = nullptr;
    QLabel *valueLabels_[8] = {};
    QLineEdit *valueEdits_[8] = {};
    QLabel *inputLabel_ = nullptr;
    QLineEdit *inputEdit_ = nullptr;
    QPushButton *writeButton_ = nullptr;

    quint32 currentMultiview_ = 0;
    quint32 lastMultiviewCount_ = 0;
};
