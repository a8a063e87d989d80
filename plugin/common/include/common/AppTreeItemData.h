// The item data of every tree item the plug-in inserts: the parameter the
// item shows, the item itself and one free number. Owned by its item.
#pragma once

#include "platform/Object.h"
#include "platform/ui/Messages.h"

class CAppParam;

class CAppTreeItemData : public CObject
{
public:
    CAppTreeItemData() = default;
    explicit CAppTreeItemData(CAppParam* pParam) : m_pParam(pParam) {}
    ~CAppTreeItemData() override = default;

    virtual int GetData() const { return m_nData; }
    virtual void SetData(int nData) { m_nData = nData; }
    virtual BOOL IsParamNull() const { return m_pParam == nullptr; }
    virtual void SetParam(CAppParam* pParam) { m_pParam = pParam; }
    virtual CAppParam* GetParam() const { return m_pParam; }
    virtual HTREEITEM GetItem() const { return m_hItem; }
    virtual void SetItem(HTREEITEM hItem) { m_hItem = hItem; }

private:
    int m_nData = 0;
    CAppParam* m_pParam = nullptr;
    HTREEITEM m_hItem = nullptr;
};
