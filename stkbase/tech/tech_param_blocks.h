// The indicator parameter blocks of the K-line chart state: an indicator
// block holds the id and the indicator's parameter fields,
//
//   [0xFF][u16 4][i32 id]
//   [0xFE][u16 4][i32 n]                      field count
//   n x [0xFD][u16 w][w bytes]                w = 4: i32, w = 8: double,
//                                             w = 4k: k u32 (a day list)
//
// in the order the class declares its parameters. Stored records stay
// readable only while the classes keep that number, order and width of
// fields. The volume block's first field is the chart's volume-pane mode,
// and the DMI block carries the day count alone.
#pragma once

#include "tech_parameters.h"

// TRUE for the ids whose blocks carry stock library parameters (1 to 5,
// 9 to 19 and 24 to 33).
STKBASE_API BOOL HasTechParamBlock(int id);

// Writes the whole block of id (with its id record) from the parameters of
// `params`; volumeMode is the first field of the volume block. Returns the
// bytes written, -1 as soon as a record does not fit, 0 for an id without
// a block.
STKBASE_API int WriteTechParamBlock(int id, CTechParameters& params, int volumeMode,
                                    BYTE* buffer, int size);

// Reads the block of id that follows its id record (data, length) into a
// default object of the id's class, the way the id's block is read:
//   walk   the count record first, then the 0xFD records in order, each
//          with the width of its place; other records are skipped; ends
//          after n fields or at the end of the block
//   loop   the count record, then n fields of exactly 4 bytes
//   fixed  the count record (equal to n, but any count for VRSI) and
//          exactly the block's fields with their widths
// An empty block is accepted and changes nothing. When the block is
// accepted, the object's parameters go into `into` (and the volume mode to
// *pVolumeMode when given). A record that runs past the block or a field
// shorter than its value refuses the block, and nothing changes.
STKBASE_API BOOL ReadTechParamBlock(int id, const BYTE* data, int length, CTechParameters& into,
                                    int* pVolumeMode = nullptr);
