// MD5 (RFC 1321). Every deliverable that needs a digest compiles this.
#pragma once

#include <cstdint>

struct Md5Context {
  uint32_t state[4];   // A, B, C, D
  uint32_t count[2];   // bits fed so far, low word first
  uint8_t buffer[64];
  uint32_t buffered;   // bytes waiting in buffer
};

void Md5Init(Md5Context* context);
void Md5Update(Md5Context* context, const uint8_t* data, int length);
void Md5Final(uint8_t digest[16], Md5Context* context);
void Md5Transform(Md5Context* context, const uint8_t block[64]);

// One-shot digest. With a null digest the result goes to one static buffer
// of the module, overwritten by the next such call. Returns where it wrote.
const uint8_t* Md5Digest(const uint8_t* data, int length, uint8_t* digest);
