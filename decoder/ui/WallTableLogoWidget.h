#pragma once

#include "decoder/protocol/OSDMarkInfo.h"
#include "decoder/storage/DecoderDatabase.h"
#include "decoder/ui/RecordEditor.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

// The banner editor of one decoder box: the box's numbered banners from the
// database, a form to add and change them, and the commands that show one
// banner on the box, remove one, or clear them all. Adding and changing only
// write the database; only Apply, Delete and Clear talk to the box.
class WallTableLogoWidget : public RecordEditor<OSDMarkInfo, SQLiteDB::MatrixOutputOsdMarkTable>
{
    Q_OBJECT
public:
    // The largest output a banner can lie on.
    static constexpr qint64 kOutputWidth = 3840;
    static constexpr qint64 kOutputHeight = 2160;

    explicit WallTableLogoWidget(const QString &dbPath, QWidget *parent = nullptr);

    void setLabelTarget(int number, int targetValue, const QString &ip);
    void applyLanguageTexts();

    // 0 when the banner may be stored; otherwise 1 after a message.
    static int checkMarkInfoValid(const OSDMarkInfo &info);

signals:
    void signalExit();

public slots:
    void onTableWidgetHeadClicked(int column);
    void onCurrentIndexChanged(int index);
    void onColorSelected1(const QColor &colour) override;
    void onColorSelected(const QColor &colour) override;
    void onApply();
    void onClear();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildForm();
    OSDMarkInfo recordFromForm() const override;
    void loadRecordIntoForm(const OSDMarkInfo &r) override;
    void fillRowCells(int row, const OSDMarkInfo &r) override;
    int suggestedId() const override { return 0; }
    bool acceptable(const OSDMarkInfo &r) const override { return checkMarkInfoValid(r) == 0; }
    // The box is told that the banner is gone.
    void removed(const OSDMarkInfo &r) override;

    bool selectAll_ = false;

    // Form (the list and the number field are the base's).
    QGroupBox *groupIn_ = nullptr;
    QLabel *idLabel_ = nullptr;
    QLabel *typeLabel_ = nullptr;
    QComboBox *comboBox_ = nullptr;
    QLabel *directionLabel_ = nullptr;
    QComboBox *comboBox_2_ = nullptr;
    QLabel *utcLabel_ = nullptr;
    QComboBox *m_utcComboBox_ = nullptr;
    QCheckBox *checkBox_2_ = nullptr;
    QLabel *contentLabel_ = nullptr;
    QTextEdit *textEdit_ = nullptr;
    QLabel *hAlignLabel_ = nullptr;
    QComboBox *comboBox_3_ = nullptr;
    QLabel *vAlignLabel_ = nullptr;
    QComboBox *comboBox_4_ = nullptr;
    QLabel *xLabel_ = nullptr;
    QLineEdit *xEdit_ = nullptr;
    QLabel *yLabel_ = nullptr;
    QLineEdit *yEdit_ = nullptr;
    QLabel *wLabel_ = nullptr;
    QLineEdit *wEdit_ = nullptr;
    QLabel *hLabel_ = nullptr;
    QLineEdit *hEdit_ = nullptr;
    QLabel *fontLabel_ = nullptr;
    QComboBox *m_fontSelBox_ = nullptr;
    QLabel *fontSizeLabel_ = nullptr;
    QLineEdit *fontEdit_ = nullptr;
    QLabel *colourLabel_ = nullptr;
    QPushButton *pushButton_2_ = nullptr;
    QLabel *bgColourLabel_ = nullptr;
    QPushButton *pushButton_3_ = nullptr;
    QCheckBox *checkBox_ = nullptr;
    QPushButton *addBtn_ = nullptr;
    QPushButton *updateBtn_ = nullptr;
};
