// Code written once for several levels is compiled by each level's own file, with its own
// instructions, inside namespace fast::FACETOR_LEVEL, which that file names before it includes
// the code: so no inline function of that code is ever one symbol shared between levels, and
// the linker can never hand a copy compiled with wider instructions to a level below. The code
// written once uses nothing inline from outside that namespace but the intrinsics, which are
// always inlined (a build test checks the level files' symbols).
#pragma once

#if !defined(FACETOR_LEVEL)
#error "code written for every level is included by a level's file, which names FACETOR_LEVEL"
#endif
