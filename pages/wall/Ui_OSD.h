#pragma once

#include "link/decode/ReplyPages.h"

#include <QWidget>

class MyComboBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;

// The "OSD" tab: the on-screen text of one switcher port (a label or a
// subtitle on an output, a label on an input) and its 13 attribute bytes.
//
// The operator picks a port from the list; only that pick changes the port
// the page works on. Opening the list refills it from the device's counts but
// keeps the pick, so a list closed without a choice leaves every Read and
// Write going to the port the list shows. Displayed values come from the
// device's OSD records, filled by the replies.
class Ui_OSD : public QWidget, public OsdReplies
{
    Q_OBJECT
public:
    // ---- replies of the switcher (OsdReplies) ----
    void osdRefresh(OsdRefresh what, quint32 port, bool output) override;

    Ui_OSD();
    ~Ui_OSD() override;

    // Both arguments are ignored: texts, combos and fields are always reset.
    void applyLanguageTexts(bool firstTime, bool keepContents);

    // No port picked; every group hidden until the operator picks one.
    void resetPage() override;

    // Each does nothing unless the port and side are the ones picked.
    void refreshText(quint32 port, bool output);
    void refreshStatus(quint32 port, bool output);
    void refreshTransparency(quint32 port, bool output);
    void refreshTextColor(quint32 port, bool output);
    void refreshBackgroundColor(quint32 port, bool output);
    void refreshFont(quint32 port, bool output);
    void refreshPosition(quint32 port, bool output);
    void refreshAttributes(quint32 port, bool output);

    // The port the page works on: side 1 output, 0 input.
    bool portPicked() const { return portPicked_; }
    quint8 currentSide() const { return osdCurrentSide_; }
    quint32 currentPort() const { return osdCurrentPort_; }

signals:

public slots:
    // Link down: the picked port and its values are dropped.
    void SLT_ConnectStatus(bool connected);
    void SLT_OSD_AutoAddSource();
    void SLT_OSDSelect(int index);
    void SLT_OSDStatus(int index);
    void SLT_JumpToLabelConfig();
    void SLT_OSD_TextRead();
    void SLT_OSD_TextWrite();
    void SLT_slider_Transparency(int value);
    void SLT_lineEdit_Transparency();
    void SLT_PositionInfo(int index);
    void SLT_AttributeRead();
    void SLT_AttributeWrite();
    void SLT_AllPort_AttributeWrite();

private:
    void buildUi();
    bool isShown(quint32 port, bool output) const;
    // The list entry of the picked port, or -1 when none is picked or the
    // list no longer holds it.
    int entryOfPick() const;
    void clearPick();
    static void chooseEntry(QComboBox *box, int entry);

    QLabel *selectLabel_ = nullptr;
    MyComboBox *portBox_ = nullptr;
    QLabel *statusLabel_ = nullptr;
    QComboBox *statusBox_ = nullptr;
    QPushButton *jumpButton_ = nullptr;

    QGroupBox *contentGroup_ = nullptr;
    QPlainTextEdit *textEdit_ = nullptr;
    QPushButton *textRead_ = nullptr;
    QPushButton *textWrite_ = nullptr;

    QGroupBox *attributeGroup_ = nullptr;
    QLabel *transparencyLabel_ = nullptr;
    QSlider *transparencySlider_ = nullptr;
    QLineEdit *transparencyEdit_ = nullptr;
    QLabel *textColourLabel_ = nullptr;
    QComboBox *textColourBox_ = nullptr;
    QLabel *backgroundLabel_ = nullptr;
    QComboBox *backgroundBox_ = nullptr;
    QLabel *fontLabel_ = nullptr;
    QComboBox *fontBox_ = nullptr;
    QComboBox *fontSizeBox_ = nullptr;
    QLabel *positionLabel_ = nullptr;
    QComboBox *positionBox_ = nullptr;
    QLabel *horizontalLabel_ = nullptr;
    QComboBox *horizontalBox_ = nullptr;
    QLabel *verticalLabel_ = nullptr;
    QComboBox *verticalBox_ = nullptr;
    QLabel *xLabel_ = nullptr;
    QLineEdit *xEdit_ = nullptr;
    QLabel *yLabel_ = nullptr;
    QLineEdit *yEdit_ = nullptr;
    QPushButton *attributeRead_ = nullptr;
    QPushButton *attributeWrite_ = nullptr;
    QPushButton *allPortsWrite_ = nullptr;

    quint8 osdCurrentSide_ = 1;
    quint32 osdCurrentPort_ = 0;
    bool portPicked_ = false;
};
