#pragma once

#include "decoder/protocol/OSDMarkInfo.h"

#include <QFrame>
#include <QList>
#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QTextEdit;
class QToolButton;

// The banner editor of one decoder box: the box's numbered banners from the
// database, a form to add and change them, and the commands that show one
// banner on the box, remove one, or clear them all. Adding and changing only
// write the database; only Apply, Delete and Clear talk to the box.
class WallTableLogoWidget : public QFrame
{
    Q_OBJECT
public:
    // Most banners one box keeps.
    static constexpr int kMaxRows = 10000;
    // The largest output a banner can lie on.
    static constexpr qint64 kOutputWidth = 3840;
    static constexpr qint64 kOutputHeight = 2160;

    explicit WallTableLogoWidget(const QString &dbPath, QWidget *parent = nullptr);

    void setLabelTarget(int number, int targetValue, const QString &ip);
    void setCloseButtonHidden(bool hidden);
    void applyLanguageTexts();

    QString ip() const { return ip_; }
    const QList<OSDMarkInfo> &markList() const { return list_; }

    // 0 new number, 1 number in the list, 3 field empty, 5 list full.
    int checkMarkIdInput() const;
    static void showIdCheckMessage(int code);
    // 0 when the banner may be stored; otherwise 1 after a message.
    static int checkMarkInfoValid(const OSDMarkInfo &info);

signals:
    void signalExit();

public slots:
    void onCellItemClicked(QTableWidgetItem *item);
    void onTableWidgetHeadClicked(int column);
    void onCurrentIndexChanged(int index);
    void onColorBtnClicked1();
    void onColorSelected1(const QColor &colour);
    void onColorBtnClicked();
    void onColorSelected(const QColor &colour);
    void onDelete();
    void onApply();
    void onAdd();
    void onUpdate();
    void onClear();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildForm();
    void reloadList();
    void fillMarkTable();
    OSDMarkInfo recordFromForm() const;
    bool currentBanner(OSDMarkInfo &out) const;
    void storeFromForm(bool mustExist);
    void setColourButton(QPushButton *button, const QString &text, const QString &style);
    void chooseColour(QPushButton *button, const QString &title, void (WallTableLogoWidget::*slot)(const QColor &));

    QString dbPath_;
    int targetValue_ = 0;
    QString ip_;
    QList<OSDMarkInfo> list_;
    bool selectAll_ = false;

    QToolButton *newSFrameExBtn_ = nullptr;
    QGroupBox *groupOut_ = nullptr;
    QGroupBox *groupIn_ = nullptr;
    QTableWidget *osdTable_ = nullptr;
    QPushButton *delBtn_ = nullptr;
    QPushButton *applyBtn_ = nullptr;
    QPushButton *clearBtn_ = nullptr;
    QLabel *idLabel_ = nullptr;
    QLineEdit *idLineEdit_ = nullptr;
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
