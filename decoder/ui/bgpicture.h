#pragma once

#include <QJsonObject>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QImage;

// The background-picture window: the operator picks a picture, sees it, and
// sends it to the box chosen on the preview page (Apply hands its path to
// the page, which uploads it as "logo.jpg") or removes the box's background
// (Delete); with no box chosen (after a new search, say) both only ask for
// one. Only pictures of exactly 1920 x 1080 go out. The box takes JPEG only:
// any other picture is re-encoded as a 24-bit JPEG named <name>-24bit.jpg
// beside the chosen file (in the program's picture folder when that folder
// takes no file), under the next free name, so no file of the operator's is
// ever replaced; that copy is then the one sent.
class bgpicture : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 1920;
    static constexpr int kHeight = 1080;

    explicit bgpicture(QWidget *parent = nullptr);
    ~bgpicture() override;

    void applyLanguageTexts();
    // The box Apply and Delete act on (the preview page's chosen box);
    // empty when none is chosen.
    void setTargetBox(const QString &ip) { targetBox_ = ip; }
    // The file Apply sends: the loaded JPEG, or its converted copy.
    QString picturePath() const { return picturePath_; }
    // Loads a picture as the file dialog would (the Load button's work once a
    // file is chosen). One that declares a size larger than the box's is
    // refused before it is decoded; any load gives up the previous choice.
    void loadPicture(const QString &path);

signals:
    void signalpath(const QString &path);
    void signaldelbg(const QJsonObject &object);

public slots:
    void on_pushButton_load_clicked();
    void on_pushButton_apply_clicked();
    void on_pushButton_delete_clicked();
    // The preview page's word on the upload Apply started: success, or why
    // it failed.
    void onUploadResult(bool success, const QString &failure);

private:
    void message(const QString &title, const QString &text);
    // Writes the converted picture as <name>-24bit.jpg; its path, or empty
    // when no folder takes it.
    static QString saveConverted(const QString &path, const QImage &image);

    QLabel *label_picture_ = nullptr;
    QPushButton *pushButton_load_ = nullptr;
    QPushButton *pushButton_apply_ = nullptr;
    QPushButton *pushButton_delete_ = nullptr;
    // False, after asking the operator to choose one, when no box is chosen.
    bool haveTargetBox();

    QString picturePath_;
    QString targetBox_;
};
