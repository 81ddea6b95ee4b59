"""Depth maps from stereo pairs: the search of zorn-depth over numpy arrays."""

import os
from typing import Callable, List, NamedTuple, Optional, Tuple, Union, overload, Literal

import numpy as np
import numpy.typing as npt

_Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
_Picture = npt.NDArray[np.uint8]
_Depths = npt.NDArray[np.int32]
_Offset = Tuple[int, int]
_Offsets = npt.NDArray[np.float32]
_Progress = Optional[Callable[[int, int], object]]

class OffsetEstimate(NamedTuple):
    far: _Offset
    near: _Offset
    matches: int
    notice: str
    clipped: bool
    aligned: bool
    aligned_left: Optional[_Picture]

def load_pair(
    left: _Path,
    right: Optional[_Path] = None,
    split: Optional[Literal["parallel", "cross", "none"]] = None,
    fit: bool = True,
    bgr: bool = False,
) -> Tuple[_Picture, _Picture, List[str]]: ...
def estimate_offsets(
    left: _Picture, right: _Picture, align: bool = False, bgr: bool = False
) -> OffsetEstimate: ...
@overload
def search(
    left: _Picture,
    right: _Picture,
    far: _Offset,
    near: _Offset,
    radius: int = 3,
    engine: Literal["fast", "literal"] = "fast",
    threads: Optional[int] = None,
    refine: Literal[False] = False,
    bgr: bool = False,
    progress: _Progress = None,
    offsets: Optional[Literal[False]] = None,
    fill: Literal["background"] = "background",
) -> _Depths: ...
@overload
def search(
    left: _Picture,
    right: _Picture,
    far: _Offset,
    near: _Offset,
    radius: int = 3,
    engine: Literal["fast", "literal"] = "fast",
    threads: Optional[int] = None,
    *,
    refine: Literal[True],
    bgr: bool = False,
    progress: _Progress = None,
    offsets: Optional[Literal[True]] = None,
    fill: Literal["background", "none"] = "background",
    planes: bool = False,
) -> Tuple[_Depths, _Offsets]: ...
@overload
def search(
    left: _Picture,
    right: _Picture,
    far: _Offset,
    near: _Offset,
    radius: int = 3,
    engine: Literal["fast", "literal"] = "fast",
    threads: Optional[int] = None,
    refine: bool = False,
    bgr: bool = False,
    progress: _Progress = None,
    *,
    offsets: Literal[True],
    fill: Literal["background", "none"] = "background",
    planes: bool = False,
) -> Tuple[_Depths, _Offsets]: ...
@overload
def search(
    left: _Picture,
    right: _Picture,
    far: _Offset,
    near: _Offset,
    radius: int = 3,
    engine: Literal["fast", "literal"] = "fast",
    threads: Optional[int] = None,
    *,
    refine: Literal[True],
    bgr: bool = False,
    progress: _Progress = None,
    offsets: Optional[bool] = None,
    fill: Literal["background", "none"] = "background",
    confidence: Literal[True],
    planes: bool = False,
) -> Tuple[_Depths, _Offsets, npt.NDArray[np.uint16]]: ...
def write_confidence(path: _Path, confidence: npt.NDArray[np.uint16]) -> None: ...
def write_depth_map(path: _Path, depth: npt.NDArray[np.integer], width: Optional[int] = None) -> None: ...
def write_3dbmp(
    path: _Path,
    right: _Picture,
    depth: npt.NDArray[np.integer],
    width: Optional[int] = None,
    max_depth: Optional[int] = None,
    bgr: bool = False,
) -> None: ...
def write_depth_png16(path: _Path, depth: npt.NDArray[np.integer]) -> None: ...
def write_disparity_pfm(path: _Path, offset_x: _Offsets) -> None: ...
def write_depth_view(
    path: _Path,
    depth: npt.NDArray[np.integer],
    length: int,
    colormap: Literal["grey", "turbo", "viridis"] = "grey",
    radius: Optional[int] = None,
    offset_x: Optional[_Offsets] = None,
) -> None: ...
def write_rgbd(
    path: _Path,
    right: _Picture,
    depth: npt.NDArray[np.integer],
    length: int,
    radius: Optional[int] = None,
    bgr: bool = False,
    offset_x: Optional[_Offsets] = None,
) -> None: ...
def write_photo3d(
    base: _Path,
    right: _Picture,
    depth: npt.NDArray[np.integer],
    length: int,
    radius: Optional[int] = None,
    bgr: bool = False,
    offset_x: Optional[_Offsets] = None,
) -> None: ...
def write_gdepth(
    path: _Path,
    right: _Picture,
    depth: npt.NDArray[np.integer],
    length: int,
    far: _Offset,
    near: _Offset,
    focal: Optional[float] = None,
    baseline: Optional[float] = None,
    radius: Optional[int] = None,
    bgr: bool = False,
    offset_x: Optional[_Offsets] = None,
) -> None: ...
def write_ply(
    path: _Path,
    right: _Picture,
    depth: npt.NDArray[np.integer],
    relief_scale: float = 1.0,
    radius: Optional[int] = None,
    focal: Optional[float] = None,
    baseline: Optional[float] = None,
    offset_x: Optional[_Offsets] = None,
    bgr: bool = False,
) -> Optional[str]: ...
def release_memory() -> None: ...
def _outputs() -> List[Tuple[str, str]]: ...
