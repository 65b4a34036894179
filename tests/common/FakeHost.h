/*
 * A test double for OperationHost that stores each call's text or value in public fields for a
 * test to check, and answers confirm and question from fields the test sets beforehand.
 */
#pragma once

#include "ops/OperationHost.h"

#include <QString>
#include <QStringList>

#include <functional>

// Records what an operation showed and answers its questions.
class FakeHost : public OperationHost {
public:
    // status keeps only the latest text for each panel, while statusLog keeps every call in order
    // as "panel:text", e.g. "1:Saving".
    void setStatusText(int panel, const QString& text) override {
        status[panel] = text;
        statusLog.append(QStringLiteral("%1:%2").arg(panel).arg(text));
    }
    void setProgressMode(bool progress) override { progressMode = progress; }
    void setProgress(int percent) override {
        this->progress = percent;
        progressLog.append(percent);
    }
    void information(const QString& text) override { messages.append(text); }
    void warning(const QString& text) override { warnings.append(text); }
    // Answers yes unless a test sets confirmAnswer to false; question below answers no by default.
    bool confirm(const QString& text) override {
        confirmations.append(text);
        return confirmAnswer;
    }
    bool question(const QString& text) override {
        questions.append(text);
        return questionAnswer;
    }
    // A test sets cancel to ask the operation to stop, and clearCancel resets it.
    [[nodiscard]] bool cancelRequested() const override { return cancel; }
    void clearCancel() override { cancel = false; }
    // onPump lets a test act between an operation's steps, such as setting cancel partway through.
    void processEvents() override {
        ++pumps;
        if (onPump)
            onPump();
    }

    QString status[3];
    QStringList statusLog;
    bool progressMode = false;
    int progress = 0;
    QList<int> progressLog;
    QStringList messages;
    QStringList warnings;
    QStringList confirmations;
    bool confirmAnswer = true;
    QStringList questions;
    bool questionAnswer = false;
    bool cancel = false;
    int pumps = 0;
    std::function<void()> onPump;
};
