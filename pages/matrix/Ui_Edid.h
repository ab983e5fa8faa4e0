#pragma once

#include "core/ui/FramelessWindow.h"
#include "link/files/EdidFile.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTextEdit;

// Reads the EDID a display reports to a switcher output, writes an EDID into
// a switcher input, keeps EDIDs as files and sets an input's EDID mode.
//
// Each dialog works on an image of its own (zero when the dialog opens). A
// write hands a copy of it to the transfer (edidBuffer) when it starts, so
// neither a Load nor another EDID dialog can change the bytes on their way
// to the device. The transfer itself runs in the reply decoder, one 16-byte
// chunk per reply; at most one runs at a time, whichever dialog started it.
class Ui_Edid : public MyFramelessDialog
{
    Q_OBJECT
public:
    explicit Ui_Edid(QWidget *parent = nullptr);

    const EdidImage &image() const { return image_; }

signals:

public slots:
    // Told when the Matrix page goes away; the dialog keeps nothing of it.
    void SLT_CloseMyDialog();
    void SLT_OUT_EDID_Read(bool checked = false);
    void SLT_OUT_EDID_Save(bool checked = false);
    void SLT_IN_EdidWritePort(int input);
    void SLT_IN_EdidMode(int mode);
    void SLT_IN_EDID_Write(bool checked = false);
    void SLT_IN_EDID_Load(bool checked = false);
    void SLT_Update_InEdidMode(uint input, int mode);
    // The link went down: the input's mode as the device had it and an EDID
    // read from the device are not shown any more (an image loaded from a
    // file stays, to be written later).
    void SLT_LinkDown();
    // A device identified itself: the port lists offer its ports.
    void SLT_PortsChanged();
    void SLT_Update_EdidMessage(QString text);
    void SLT_Update_OutEdid(uint port, QString hexText, uint length);

private:
    // Empties the image and the view after a refused block.
    void refuseImage(EdidFileResult result);
    QString edidFolder() const;
    void placeHexView(QLabel *columnHeader, QLabel *rowHeader);

    EdidImage image_{};
    bool imageFromDevice_ = false; // the image was read from an output
    QComboBox *outputCombo_ = nullptr;
    QComboBox *inputCombo_ = nullptr;
    QComboBox *modeCombo_ = nullptr;
    QTextEdit *hexView_ = nullptr;
};
