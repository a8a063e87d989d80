/*
 * Builds an exception's message from a format and its arguments, stores the source location, and
 * logs both through the debug logger before the exception is thrown.
 */
#include "vantor/AppException.h"

#include "vantor/AppDebug.h"

CAppException::CAppException() : m_strMessage("Internal Error")
{
}

void CAppException::Build(const CString& strPrgFile, DWORD nPrgLine, const CString& strFormat, const CFormatArg* pArgs, size_t nArgs)
{
    CString strFilled(strFormat);
    // Each "%20" in the format becomes a space before formatting, so it never reaches the
    // formatter as a directive.
    strFilled.Replace("%20", " ");
    CString strMessage;
    CheckedFormatList(strMessage, strFilled, pArgs, nArgs);
    m_strMessage = "Exception >" + strMessage;
    m_nPrgLine = nPrgLine;
    m_strPrgFile = strPrgFile;
    CAppDebug::Logger* pLogger = CAppDebug::GetLogger();
    pLogger->Info(strPrgFile, nPrgLine);
    pLogger->Record(m_strMessage);
}

void ThrowBadPointer(const char* pszSource, int nLine)
{
    // Throws with the given source and line, so callers need no message of their own.
    throw CAppException(pszSource, nLine, "Bad pointer");
}
