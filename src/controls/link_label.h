#pragma once
// A label that opens a web page or a mail message when clicked, drawn with a shadow.
#include <QColor>
#include <QLabel>
#include <QPointer>

enum TURLType { utFile, utFtp, utGopher, utHttp, utHttps, utMailto, utNews, utTelnet, utWais };
enum TShadowPosition { spLeftTop, spLeftBottom, spRightBottom, spRightTop };

// The scheme prefix of each link type ("mailto:", "http://", ...).
QString URLTypePrefix(TURLType type);

class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLinkLabel(QWidget* parent = nullptr);

    QString Url;
    bool URLEnabled = true;
    TURLType URLType = utMailto;
    bool URLTypeAdd = true;
    QColor LinkColor = Qt::blue;
    QColor ShadowColor;
    int ShadowSize = 0;
    TShadowPosition ShadowPos = spRightBottom;
    bool ShowFocus = false;
    QPointer<QWidget> FocusControl;

    // The address a click opens: Url (or the caption) with the scheme prefix when asked.
    QString TargetURL() const;
    // Opens the address through the desktop; only web and mail links are opened.
    bool ExecuteURL();
    // Tests replace the desktop opener; answers whether the opening succeeded.
    static void SetOpener(std::function<bool(const QUrl&)> opener);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor m_savedColor;
    bool m_hover = false;
};
