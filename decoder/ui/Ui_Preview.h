#pragma once

#include <QWidget>

// The "Preview" tab: decoder boxes found on the local network, their live
// stream and settings, and the preview-source choice of the switcher.
class Ui_Preview : public QWidget
{
    Q_OBJECT
public:
    Ui_Preview();
    ~Ui_Preview() override;

    // Re-sets the page's texts and those of its decoder-box dialogs; both
    // arguments are ignored.
    void applyLanguageTexts(bool firstTime, bool keepContents);

    void searchip();
    void fillPreviewSources();
    void requestPreviewSource();
    void showPreviewSource(quint32 source);

signals:
    void SGL_UpdateEmit();

public slots:
    void SLT_PreviewSelect(int position);

private:
    quint32 previewSource_ = 0;
};
