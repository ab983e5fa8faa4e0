#include "pages/matrix/Ui_Matrix.h"

// The routing grid and its dialogs are built with the page's form; until then
// the page keeps its interface so that the window and the reply decoding can
// be wired to it.

Ui_Matrix::Ui_Matrix() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("Ui_Matrix"));
}

void Ui_Matrix::applyLanguageTexts(bool firstTime, bool keepContents)
{
    Q_UNUSED(firstTime);
    if (!keepContents)
        rebuildMatrix();
}

void Ui_Matrix::rebuildMatrix() {}

void Ui_Matrix::refreshMatrixPage(bool inputsChanged, bool outputsChanged)
{
    Q_UNUSED(inputsChanged);
    Q_UNUSED(outputsChanged);
}

void Ui_Matrix::refreshExpandInputRow(bool relabel) { Q_UNUSED(relabel); }

void Ui_Matrix::requestRouteTable() {}

void Ui_Matrix::SLT_I_Rename() {}
void Ui_Matrix::SLT_O_Rename() {}
void Ui_Matrix::SLT_EI_Rename() {}
