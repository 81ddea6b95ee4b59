#pragma once
// OpenCV's large arrays cut from huge pages.  The estimate makes fresh
// arrays of whole frames again and again (grey copies, warped frames, their
// maps); on a virtual machine the first touch of each small page of them
// costs more than the work done in it.

namespace zorn {

// Makes arrays of a megabyte or more that OpenCV allocates from here on
// come from huge pages (smaller ones, and arrays over memory of their own,
// as OpenCV makes them).  Once is enough; later calls do nothing.  It is
// the process's OpenCV that changes: the programs call it, which own their
// process; the Python module does not, whose process is the user's.
void CutLargeMatsFromHugePages();

}  // namespace zorn
