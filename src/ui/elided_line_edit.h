// SPDX-License-Identifier: MIT
// A one-line path field that, while it has no keyboard focus, shows a text too long for it with
// its middle elided, so both the start and the file or folder name stay readable. The full text
// is its tooltip; text() and editing are those of a plain line edit.
#pragma once

#include <QLineEdit>

class ElidedLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit ElidedLineEdit(QWidget* parent = nullptr);

    // What the field shows while it has no focus.
    QString shown_text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect _text_rect() const;
};
