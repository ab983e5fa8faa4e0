#pragma once

#include <QWidget>

// The "OSD" tab: on-screen label text and attributes per port.
class Ui_OSD : public QWidget
{
    Q_OBJECT
public:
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
