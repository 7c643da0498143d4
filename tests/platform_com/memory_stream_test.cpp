/*
 * Tests the in-memory IStream from CreateStreamOnMemory. A stream seeded with "hello" is read,
 * extended by a write past its end, shrunk with SetSize and queried for ISequentialStream. The
 * argument checks allow a null buffer only with size zero, and a zero-byte read then reports zero.
 */
#include <gtest/gtest.h>

#include <string>

#include "com/unknown_impl.h"
#include "platform/shell.h"

namespace {

using platform::com::ref;

TEST(ShellMemoryStream, ReadsWritesSeeksAndGrows) {
  ref<IStream> s;
  ASSERT_EQ(CreateStreamOnMemory("hello", 5, s.put()), S_OK);
  char buf[16] = {};
  ULONG n = 0;
  EXPECT_EQ(s->Read(buf, 3, &n), S_OK);
  EXPECT_EQ(std::string(buf, n), "hel");

  LARGE_INTEGER move;
  ULARGE_INTEGER at{};
  move.QuadPart = 8;
  ASSERT_EQ(s->Seek(move, STREAM_SEEK_SET, &at), S_OK);
  ASSERT_EQ(s->Write("XY", 2, &n), S_OK);  // past the end: the gap reads as zeros
  STATSTG st{};
  ASSERT_EQ(s->Stat(&st, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(st.cbSize.QuadPart, 10u);

  move.QuadPart = 0;
  ASSERT_EQ(s->Seek(move, STREAM_SEEK_SET, nullptr), S_OK);
  // Reading 16 bytes from the 10-byte stream returns all 10 with S_FALSE. The explicit length of
  // 10 keeps the embedded zeros in the expected string.
  EXPECT_EQ(s->Read(buf, 16, &n), S_FALSE);
  EXPECT_EQ(std::string(buf, n), std::string("hello\0\0\0XY", 10));

  // -11 from the end of 10 bytes would fall before the start. SetSize(2) then keeps only "he".
  move.QuadPart = -11;
  EXPECT_TRUE(FAILED(s->Seek(move, STREAM_SEEK_END, &at)));
  ULARGE_INTEGER size;
  size.QuadPart = 2;
  ASSERT_EQ(s->SetSize(size), S_OK);
  move.QuadPart = 0;
  ASSERT_EQ(s->Seek(move, STREAM_SEEK_SET, nullptr), S_OK);
  EXPECT_EQ(s->Read(buf, 16, &n), S_FALSE);
  EXPECT_EQ(std::string(buf, n), "he");
  EXPECT_EQ(s->Commit(0), S_OK);

  ref<ISequentialStream> sequential;
  ASSERT_EQ(s->QueryInterface(IID_ISequentialStream, reinterpret_cast<void**>(sequential.put())), S_OK);
  // The ISequentialStream pointer must equal the IStream pointer cast to its base, so both name
  // one object.
  EXPECT_EQ(static_cast<ISequentialStream*>(s.get()), sequential.get());
}

TEST(ShellMemoryStream, BadArguments) {
  ref<IStream> s;
  EXPECT_EQ(CreateStreamOnMemory(nullptr, 4, s.put()), E_INVALIDARG);
  EXPECT_EQ(CreateStreamOnMemory(nullptr, 0, nullptr), E_INVALIDARG);
  ASSERT_EQ(CreateStreamOnMemory(nullptr, 0, s.put()), S_OK);
  ULONG n = 5;
  EXPECT_EQ(s->Read(nullptr, 0, &n), S_OK);
  EXPECT_EQ(n, 0u);
}

}  // namespace
