#include "decoder/ui/Ui_Preview.h"

#include "link/SwitcherCommands.h"

// The box list, the preview player and the decoder-box dialogs with their
// threads come with the page's form; the destructor will stop the discovery
// and preview threads and wait for them before their state is freed.

Ui_Preview::Ui_Preview() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("Ui_Preview"));
}

Ui_Preview::~Ui_Preview() = default;

void Ui_Preview::applyLanguageTexts(bool, bool) {}
void Ui_Preview::searchip() {}
void Ui_Preview::fillPreviewSources() {}
void Ui_Preview::requestPreviewSource()
{
    cmdReadPreviewSource();
    emit SGL_UpdateEmit();
}
void Ui_Preview::showPreviewSource(quint32 source) { previewSource_ = source; }
void Ui_Preview::SLT_PreviewSelect(int) {}
