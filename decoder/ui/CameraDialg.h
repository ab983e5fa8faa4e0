#pragma once

#include <QDialog>
#include <QHash>
#include <QJsonObject>
#include <QListWidget>
#include <QPoint>
#include <QString>

class QPushButton;
class QTextEdit;

// The camera list: a list an entry can be dragged out of as plain text (the
// camera's full URL).
class customlistwidget : public QListWidget
{
    Q_OBJECT
public:
    explicit customlistwidget(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QPoint pressPos_;
};

// Help page with RTSP address examples.
class CountLog;

class tips : public QDialog
{
    Q_OBJECT
public:
    explicit tips(QWidget *parent = nullptr);
    static QString helpHtml();
};

// The IP-camera list of the box chosen on the preview page: add and delete
// URLs, open one on the box's output, close it, read the help page. Every
// action is a JSON object the page sends to its box; the box's list comes
// back through the page (addCameraUrl). Entries show their URL with the
// password masked; the full URL is the entry's data.
class CameraDialg : public QDialog
{
    Q_OBJECT
public:
    // A box keeps a handful of cameras; a box answering without end fills
    // the list this far and the rest is counted in the log.
    static constexpr int kMaxCameraUrls = 64;

    explicit CameraDialg(QWidget *parent = nullptr);

    // The box the list belongs to (the page's selected box).
    void setCameraBox(const QString &ip) { box_ = ip; }
    // The URL last opened on the current box; empty after Stop.
    QString currentUrl() const { return currentUrls_.value(box_); }

    void refreshCameraList();
    void addCameraUrl(const QString &url);
    void applyLanguageTexts();

signals:
    void signaladd(const QJsonObject &object);
    void signalremove(const QJsonObject &object);
    void signalplay(const QJsonObject &object);
    void signalstop(const QJsonObject &object);
    void signalrefresh(const QJsonObject &object);

public slots:
    void on_btn_add_clicked();
    void on_btn_del_clicked();
    void on_btn_start_clicked();
    void on_btn_stop_clicked();
    void on_btn_tip_clicked();

private:
    QString currentEntryUrl() const;

    customlistwidget *listWidget_ = nullptr;
    QPushButton *btn_add_ = nullptr;
    QPushButton *btn_del_ = nullptr;
    QPushButton *btn_ref_ = nullptr;
    QPushButton *btn_start_ = nullptr;
    QPushButton *btn_stop_ = nullptr;
    QPushButton *btn_tip_ = nullptr;
    tips *tips_ = nullptr;
    CountLog *unlisted_ = nullptr;
    QString box_;
    // The URL open on each box: starting one box's camera does not stop the
    // same URL from being started on another.
    QHash<QString, QString> currentUrls_;
};
