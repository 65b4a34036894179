// The scan run and the writing of a disk's records.
#include "app/Main.h"

void TMainForm::AutoRegistration() {}

bool TMainForm::FilesProcess1FileProcessCallback(TFilesProcess* Sender, const QString& FileName,
                                                 qint64 Progress, bool& Abort) {
    Q_UNUSED(Sender);
    Q_UNUSED(FileName);
    Q_UNUSED(Progress);
    Abort = fCancel;
    return true;
}

void TMainForm::SelectRegHDDMode() {}
void TMainForm::RegistHDDSQL() {}
void TMainForm::DispHDDSQL() {}
void TMainForm::AppendHDD() {}
void TMainForm::DispAppendHDD() {}
