/*
 * Adds to QLabel a caption style that its own paint routine reads at each repaint.
 */
#pragma once
// A label drawn raised or recessed.
#include <QLabel>

enum TCaptionStyle { csNone, csRaised, csHeavyRaised, csRecessed, csHeavyRecessed };

class TLabel3D : public QLabel {
    Q_OBJECT
public:
    explicit TLabel3D(QWidget* parent = nullptr);
    // A plain field: changing it on a visible label needs a call to update().
    TCaptionStyle CaptionStyle = csRecessed;

protected:
    void paintEvent(QPaintEvent* event) override;
};
