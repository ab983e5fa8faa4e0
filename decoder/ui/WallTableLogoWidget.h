#pragma once

#include "decoder/protocol/OSDMarkInfo.h"
#include "decoder/storage/DecoderDatabase.h"
#include "decoder/ui/RecordEditor.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;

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

    // The banner's own fields (the others are the base's).
    QLabel *typeLabel_ = nullptr;
    QComboBox *comboBox_ = nullptr;   // text or date
    QLabel *directionLabel_ = nullptr;
    QComboBox *comboBox_2_ = nullptr; // horizontal or vertical
    QLabel *utcLabel_ = nullptr;
    QComboBox *m_utcComboBox_ = nullptr;
    QCheckBox *checkBox_2_ = nullptr; // weekday
};
