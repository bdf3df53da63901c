// Tests of the string stack and of the string-keyed double table that keeps
// its key copies in one.
#include "ds/stringstack.h"
#include "ds/strdbltable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StringStack, FirstPushSizes) {
    zq_StringStack *s = nullptr;
    ASSERT_EQ(zq_StringStack_Create(&s), 0);
    EXPECT_EQ(s->longBlockFactor, 10);
    EXPECT_EQ(s->shortBlockFactor, 20);
    EXPECT_EQ(s->smoothing, 0.5);
    char *copy = nullptr;
    std::int32_t pos = -1;
    ASSERT_EQ(zq_StringStack_Push(s, "123456789", &copy, &pos), 0);
    EXPECT_EQ(pos, 1);
    EXPECT_STREQ(copy, "123456789");
    EXPECT_EQ(s->stringCapacity, 30);  // (0 + 20) x 1.5
    EXPECT_EQ(s->blockCapacity, 12);   // (0 + 10) x 1.25
    EXPECT_EQ(zq_StringStack_MemorySize(s), static_cast<std::int64_t>(sizeof(zq_StringStack)) + s->blocks[1].size +
                                                12 * static_cast<std::int64_t>(sizeof(zq_StringStackBlock)) +
                                                30 * static_cast<std::int64_t>(sizeof(char *)));
    EXPECT_EQ(s->averageLength, 5.0);
    EXPECT_EQ(s->blocks[1].size, 100);  // n = 10 >= average: 10 x 10
    EXPECT_EQ(s->blocks[1].used, 10);
    ASSERT_EQ(zq_StringStack_Push(s, "", &copy, &pos), 0);  // the empty string takes one byte
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(s->blocks[1].used, 11);
    EXPECT_EQ(s->maxLength, 10);
    zq_StringStack_Destroy(&s);
    EXPECT_EQ(s, nullptr);
    zq_StringStack_Destroy(&s);
}

TEST(StringStack, OverflowToNextBlockAndReset) {
    zq_StringStack *s = nullptr;
    ASSERT_EQ(zq_StringStack_Create(&s), 0);
    const std::string nine(9, 'a');
    ASSERT_EQ(zq_StringStack_Push(s, nine.c_str(), nullptr, nullptr), 0);  // block 1: 100 bytes
    for (int i = 0; i < 9; ++i) ASSERT_EQ(zq_StringStack_Push(s, nine.c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(s->blocks[1].used, 100);
    EXPECT_EQ(s->blockCount, 1);
    const std::string longer(29, 'b');  // n = 30 >= average: new block of 300 bytes
    char *copy = nullptr;
    ASSERT_EQ(zq_StringStack_Push(s, longer.c_str(), &copy, nullptr), 0);
    EXPECT_EQ(s->blockCount, 2);
    EXPECT_EQ(s->currentBlock, 1);
    EXPECT_EQ(s->blocks[2].size, 300);
    EXPECT_EQ(copy, s->blocks[2].data);
    ASSERT_EQ(zq_StringStack_Push(s, "x", nullptr, nullptr), 0);  // block 1 is not revisited
    EXPECT_EQ(s->blocks[2].used, 32);
    char *firstBlock = s->blocks[1].data;
    zq_StringStack_Clear(s);
    EXPECT_EQ(s->top, 0);
    std::int32_t pos = 0;
    ASSERT_EQ(zq_StringStack_Push(s, "again", &copy, &pos), 0);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(copy, firstBlock);  // old blocks reused in order
    zq_StringStack_Destroy(&s);
}

TEST(StringStack, PopGivesBytesBack) {
    zq_StringStack *s = nullptr;
    ASSERT_EQ(zq_StringStack_Create(&s), 0);
    std::int32_t top = -1;
    EXPECT_EQ(zq_StringStack_Pop(s, &top), 0);  // empty stack
    EXPECT_EQ(top, 0);
    const std::string nine(9, 'a'), longer(29, 'b');
    for (int i = 0; i < 10; ++i) ASSERT_EQ(zq_StringStack_Push(s, nine.c_str(), nullptr, nullptr), 0);
    ASSERT_EQ(zq_StringStack_Push(s, longer.c_str(), nullptr, nullptr), 0);  // block 2
    ASSERT_EQ(zq_StringStack_Push(s, "tail", nullptr, nullptr), 0);
    EXPECT_EQ(zq_StringStack_Pop(s, &top), 1);
    EXPECT_EQ(top, 11);
    EXPECT_EQ(s->blocks[2].used, 30);
    EXPECT_EQ(zq_StringStack_Pop(s, &top), 1);  // now top lies in block 1
    EXPECT_EQ(top, 10);
    EXPECT_EQ(s->blocks[2].used, 0);
    EXPECT_EQ(s->currentBlock, 0);
    EXPECT_EQ(s->blocks[1].used, 100);
    EXPECT_EQ(zq_StringStack_Pop(s, &top), 1);
    EXPECT_EQ(s->blocks[1].used, 90);
    while (zq_StringStack_Pop(s, &top)) {
    }
    EXPECT_EQ(top, 0);
    EXPECT_EQ(s->top, 0);
    EXPECT_EQ(s->blocks[1].used, 0);
    zq_StringStack_Destroy(&s);
}

TEST(StringStack, ReadersAndFailure) {
    zq_StringStack *s = nullptr;
    ASSERT_EQ(zq_StringStack_Create(&s), 0);
    for (const char *name : {"Row1", "col", "ROW1"}) ASSERT_EQ(zq_StringStack_Push(s, name, nullptr, nullptr), 0);
    char buf[8];
    std::int32_t len = 0, idx = -1;
    EXPECT_EQ(zq_StringStack_GetAt(s, 2, buf, sizeof buf, &len), 0);
    EXPECT_STREQ(buf, "col");
    EXPECT_EQ(len, 4);
    EXPECT_EQ(zq_StringStack_GetTop(s, buf, 4, &len), 1);  // "ROW1" needs 5
    EXPECT_EQ(len, 5);
    EXPECT_EQ(zq_StringStack_GetAt(s, 4, nullptr, 0, &len), 1);
    EXPECT_EQ(zq_StringStack_Find(s, "ROW1", &idx, 0), 1);
    EXPECT_EQ(idx, 3);
    EXPECT_EQ(zq_StringStack_Find(s, "row1", &idx, 1), 1);
    EXPECT_EQ(idx, 1);
    EXPECT_EQ(zq_StringStack_Find(s, "none", &idx, 1), 0);
    EXPECT_EQ(idx, 0);
    const std::string big(200, 'z');  // needs a new block
    oarr_test_fail_after(0);
    char *copy = buf;
    std::int32_t pos = 9;
    EXPECT_EQ(zq_StringStack_Push(s, big.c_str(), &copy, &pos), 1);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(s->top, 3);
    ASSERT_EQ(zq_StringStack_Push(s, big.c_str(), &copy, &pos), 0);
    EXPECT_EQ(pos, 4);
    zq_StringStack_Destroy(&s);
}

TEST(StrDblTable, CopiedKeys) {
    zq_D1xStrHashTable *t = nullptr;
    ASSERT_EQ(zq_D1xStrHashTable_Create(&t), 0);
    EXPECT_EQ(t->bCopyKeys, 1);
    EXPECT_EQ(t->bSkipZero, 0);
    ASSERT_NE(t->keyStack, nullptr);
    char key[8] = "abc";
    zq_D1xStrHashTable_Elem a{1.5, key, 0}, b{2.0, "abc", 0}, *p = nullptr;
    ASSERT_EQ(zq_D1xStrHashTable_AddValue2(t, &a, &p), 0);
    EXPECT_EQ(a.nKeyLen, 3);
    EXPECT_NE(p->pKey, key);
    key[0] = 'X';  // the table keeps its own copy
    ASSERT_EQ(zq_D1xStrHashTable_AddValue(t, &b), 0);
    EXPECT_EQ(t->nEntries, 1);
    EXPECT_EQ(t->keyStack->top, 1);
    zq_D1xStrHashTable_Elem q{0.0, "abc", 0};
    ASSERT_EQ(zq_D1xStrHashTable_Find(t, &q, 1), 1);
    EXPECT_EQ(q.dValue, 3.5);
    zq_D1xStrHashTable_Destroy(&t);
}

TEST(StrDblTable, GrowthCopiesAndClear) {
    zq_D1xStrHashTable *t = nullptr;
    ASSERT_EQ(zq_D1xStrHashTable_Create2(&t, 4, 2.0), 0);
    for (int i = 0; i < 4; ++i) {
        const std::string k = "key" + std::to_string(i);
        zq_D1xStrHashTable_Elem e{1.0 * i, k.c_str(), 0};
        ASSERT_EQ(zq_D1xStrHashTable_AddValue(t, &e), 0);
    }
    EXPECT_EQ(t->keyStack->top, 4);
    zq_D1xStrHashTable_Elem e5{5.0, "key4", 0};
    ASSERT_EQ(zq_D1xStrHashTable_AddValue(t, &e5), 0);  // growth: a second copy of each key
    EXPECT_EQ(t->nSlots, 8);
    EXPECT_EQ(t->keyStack->top, 9);
    for (int i = 0; i <= 4; ++i) {
        const std::string k = "key" + std::to_string(i);
        zq_D1xStrHashTable_Elem q{-1.0, k.c_str(), 0};
        ASSERT_EQ(zq_D1xStrHashTable_Find(t, &q, 1), 1);
        EXPECT_EQ(q.dValue, i == 4 ? 5.0 : 1.0 * i);
    }
    char *block = t->keyStack->blocks[1].data;
    zq_D1xStrHashTable_Clear(t);
    EXPECT_EQ(t->keyStack->top, 0);
    zq_D1xStrHashTable_Elem again{1.0, "again", 0}, *p = nullptr;
    ASSERT_EQ(zq_D1xStrHashTable_AddValue2(t, &again, &p), 0);
    EXPECT_EQ(p->pKey, block);  // blocks reused
    // a key copy that cannot be made: nothing stored
    zq_D1xStrHashTable_ResetKeyStore(t, 0);  // entries point into the stack: unchanged
    EXPECT_EQ(t->keyStack->top, 1);
    zq_D1xStrHashTable_Destroy(&t);
}

TEST(StrDblTable, BorrowedKeysAndKeyStore) {
    zq_D1xStrHashTable *t = nullptr;
    ASSERT_EQ(zq_D1xStrHashTable_Create(&t), 0);
    zq_D1xStrHashTable_FreeKeyStore(t);
    EXPECT_EQ(t->keyStack, nullptr);
    zq_D1xStrHashTable_Elem e{1.0, "own", 0};
    EXPECT_EQ(zq_D1xStrHashTable_AddValue(t, &e), 1);  // copies asked, no store: refused
    EXPECT_EQ(t->nEntries, 0);
    t->bCopyKeys = 0;
    const char *text = "borrowed";
    zq_D1xStrHashTable_Elem b{2.0, text, 0}, *p = nullptr;
    ASSERT_EQ(zq_D1xStrHashTable_AddValue2(t, &b, &p), 0);
    EXPECT_EQ(p->pKey, text);
    int failed = 0;
    zq_D1xStrHashTable_InitKeyStore(t, &failed);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(t->bCopyKeys, 1);
    ASSERT_NE(t->keyStack, nullptr);
    t->bSkipZero = 1;
    zq_D1xStrHashTable_Elem z{0.0, "zero", 0};
    ASSERT_EQ(zq_D1xStrHashTable_AddValue(t, &z), 0);
    EXPECT_EQ(t->nEntries, 1);
    zq_D1xStrHashTable_Elem r{0.0, "borrowed", 0}, *out = nullptr;
    ASSERT_EQ(zq_D1xStrHashTable_Remove(t, &r, &out), 1);
    EXPECT_EQ(out->dValue, 2.0);
    zq_D1xStrHashTable_Destroy(&t);
    oarr_test_fail_after(1);  // record made, key stack fails
    EXPECT_EQ(zq_D1xStrHashTable_Create(&t), 1);
    EXPECT_EQ(t, nullptr);
}

}  // namespace
