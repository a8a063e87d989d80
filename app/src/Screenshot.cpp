/*
 * Saves a widget's rendered image as a PNG in a directory, creating the directory if needed. It
 * returns the file's absolute path, or an empty string on any failure. The name joins a timestamp,
 * the process id and a counter.
 */
#include "Screenshot.h"

#include "platform/Time.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

CString SaveWindowScreenshot(QWidget* pWidget, const CString& strDirectory)
{
    if (!pWidget)
        return CString();
    std::error_code ec;
    std::filesystem::create_directories(strDirectory.GetString(), ec);
    std::filesystem::path dir = std::filesystem::absolute(strDirectory.GetString(), ec);
    // Only the absolute() result is checked here; a directory that could not be created makes the
    // open below fail instead.
    if (ec)
        return CString();
    QImage image = pWidget->grab().toImage();
    if (image.isNull())
        return CString();
    CString strStamp = CTime::GetCurrentTime().Format("%Y%m%d-%H%M%S");
    // A new file every time: the name is taken with O_EXCL before the image is written.
    for (int n = 0; n < 1000; ++n) {
        CString strName;
        strName.Format("tarvic-%s-%d%s.png", strStamp.GetString(), static_cast<int>(::getpid()),
                       n == 0 ? "" : ("-" + std::to_string(n)).c_str());
        std::string strPath = (dir / strName.GetString()).string();
        int fd = ::open(strPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return CString();
        }
        ::close(fd);
        if (!image.save(QString::fromStdString(strPath), "PNG")) {
            ::unlink(strPath.c_str());
            return CString();
        }
        return CString(strPath);
    }
    return CString();
}
