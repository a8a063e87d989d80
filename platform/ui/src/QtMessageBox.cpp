#include "platform/ui/QtMessageBox.h"

#include "WndHook.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QThread>

int ShowQtMessageBox(const CString& strText, const CString& strCaption, UINT nType)
{
    struct Button {
        QMessageBox::StandardButton qt;
        int nAnswer;
    };
    static const std::vector<Button> kSets[] = {
        {{QMessageBox::Ok, IDOK}},
        {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}},
        {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}},
        {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}},
        {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}},
        {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}},
    };
    UINT nSet = nType & 0xF;
    if (nSet > 5)
        nSet = 0;
    const std::vector<Button>& buttons = kSets[nSet];
    // On the heap, and over a shown window only: a window on its way out (hidden, its deletion
    // posted) would take the box with it when it goes.
    QPointer<QMessageBox> pBox = new QMessageBox(ShownActiveWindow());
    QMessageBox& box = *pBox;
    // Texts from data show as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(ToQString(strText));
    box.setWindowTitle(strCaption.IsEmpty() ? QApplication::applicationName() : ToQString(strCaption));
    switch (nType & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    QMessageBox::StandardButtons set;
    for (const Button& b : buttons)
        set |= b.qt;
    box.setStandardButtons(set);
    int nDefault = DefaultMessageBoxAnswer(nType);
    for (const Button& b : buttons)
        if (b.nAnswer == nDefault)
            box.setDefaultButton(b.qt);
    // Escape gives Cancel when there is one, else the only button, as on Windows.
    for (const Button& b : buttons)
        if (b.nAnswer == IDCANCEL || buttons.size() == 1)
            box.setEscapeButton(b.qt);
    box.exec();
    if (!pBox)
        return buttons.size() == 1 ? buttons[0].nAnswer : IDCANCEL;
    QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
    delete pBox.data();
    for (const Button& b : buttons)
        if (b.qt == clicked)
            return b.nAnswer;
    return buttons.size() == 1 ? buttons[0].nAnswer : IDCANCEL;
}

void InstallQtMessageBoxHandler()
{
    SetMessageBoxHandler([](const CString& strText, const CString& strCaption, UINT nType) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return DefaultMessageBoxAnswer(nType);
        if (QThread::currentThread() == app->thread())
            return ShowQtMessageBox(strText, strCaption, nType);
        // Other threads wait for the box on the user-interface thread.
        int nAnswer = DefaultMessageBoxAnswer(nType);
        QMetaObject::invokeMethod(
            app, [&] { GuardedCall("message box", [&] { nAnswer = ShowQtMessageBox(strText, strCaption, nType); }); },
            Qt::BlockingQueuedConnection);
        return nAnswer;
    });
}
