/*
 * Tests the run-time class support of platform/Object.h with three classes, one declared dynamic,
 * one dynamically creatable and one serializable: kind-of checks along the base chain, creation of
 * objects by class name, and lookup of classes by name.
 */
#include "platform/Object.h"

#include <gtest/gtest.h>

namespace {
class CShape : public CObject
{
    DECLARE_DYNAMIC(CShape)
};
class CCircle : public CShape
{
    DECLARE_DYNCREATE(CCircle)
public:
    int m_nRadius = 3;
};
class CSquare : public CShape
{
    DECLARE_SERIAL(CSquare)
};
}
IMPLEMENT_DYNAMIC(CShape, CObject)
IMPLEMENT_DYNCREATE(CCircle, CShape)
IMPLEMENT_SERIAL(CSquare, CShape, 1)

TEST(ObjectTest, RunTimeClassesKnowTheirBases)
{
    CCircle c;
    EXPECT_TRUE(c.IsKindOf(RUNTIME_CLASS(CShape)));
    EXPECT_TRUE(c.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(c.IsKindOf(RUNTIME_CLASS(CSquare)));
    // A null class is never matched.
    EXPECT_FALSE(c.IsKindOf(nullptr));
    EXPECT_STREQ(c.GetRuntimeClass()->m_lpszClassName, "CCircle");
    // Of the three, only the class declared serial reports itself serializable.
    EXPECT_FALSE(c.IsSerializable());
    EXPECT_TRUE(CSquare().IsSerializable());
    EXPECT_EQ(CCircle::GetThisClass(), RUNTIME_CLASS(CCircle));
}

TEST(ObjectTest, CreatesByNameOnlyWhatIsCreatable)
{
    // A creatable class made by name runs its default constructor, so its radius is 3; the caller
    // deletes it.
    CObject* p = CRuntimeClass::CreateObject("CCircle");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsKindOf(RUNTIME_CLASS(CCircle)));
    EXPECT_EQ(static_cast<CCircle*>(p)->m_nRadius, 3);
    delete p;
    EXPECT_EQ(CRuntimeClass::FromName("CSquare"), RUNTIME_CLASS(CSquare));
    EXPECT_EQ(CRuntimeClass::FromName("CShape"), nullptr); // dynamic only
    // Names are matched with case, so the lowercase spelling finds nothing.
    EXPECT_EQ(CRuntimeClass::FromName("ccircle"), nullptr);
    // A class declared only dynamic has no way to create objects and returns null.
    EXPECT_EQ(RUNTIME_CLASS(CShape)->CreateObject(), nullptr);
    EXPECT_EQ(CRuntimeClass::CreateObject(nullptr), nullptr);
}
