#pragma once

#include "link/decode/ReplyPages.h"

#include <QWidget>

// The "OSD" tab: on-screen label text and attributes per port.
class Ui_OSD : public QWidget, public OsdReplies
{
    Q_OBJECT
public:
    // ---- replies of the switcher (OsdReplies) ----
    void osdResetPage() override;
    void osdRefresh(OsdRefresh what, quint32 port, bool output) override;

    Ui_OSD();

    // Both arguments are ignored: texts, combos and fields are always reset.
    void applyLanguageTexts(bool firstTime, bool keepContents);

    void resetPage();
    void refreshText(quint32 port, bool output);
    void refreshStatus(quint32 port, bool output);
    void refreshTransparency(quint32 port, bool output);
    void refreshTextColor(quint32 port, bool output);
    void refreshBackgroundColor(quint32 port, bool output);
    void refreshFont(quint32 port, bool output);
    void refreshPosition(quint32 port, bool output);
    void refreshAttributes(quint32 port, bool output);

signals:
    void SGL_UpdateEmit();

public slots:
    void SLT_OSD_TextWrite();
    void SLT_AttributeWrite();
};
