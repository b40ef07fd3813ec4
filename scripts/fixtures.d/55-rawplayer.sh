# The raw player's picture files: the same three QCIF testsrc2 pictures
# stored in each raw format, made by FFmpeg, plus a header file and a
# reference differing from the source in one chroma byte of frame 1.
# Run by scripts/make-fixtures in testdata/ with FF and BX set.

mkdir -p rawplayer
cd rawplayer

src=(-f lavfi -i testsrc2=size=176x144:rate=25 -frames:v 3)
$FF "${src[@]}" $BX -pix_fmt yuv420p -f rawvideo qcif_iyuv.yuv
$FF "${src[@]}" $BX -pix_fmt yuv420p -vf shuffleplanes=0:2:1 -f rawvideo qcif_yv12.yuv
$FF "${src[@]}" $BX -pix_fmt yuv422p -f rawvideo qcif_yv16.yuv
# Packed from the planar 4:2:2 file, so both hold the same samples.
$FF -f rawvideo -pix_fmt yuv422p -s 176x144 -i qcif_yv16.yuv $BX -pix_fmt uyvy422 -f rawvideo qcif_uyvy.yuv

{ printf 'Qorv 1 176 144 420R 25\n'; cat qcif_yv12.yuv; } > qcif_yv12.qorv

# Frame 1, first chroma plane, sample 100: 38016 + 176·144 + 100.
cp qcif_iyuv.yuv qcif_iyuv_patched.yuv
printf '\x00' | dd of=qcif_iyuv_patched.yuv bs=1 seek=63460 conv=notrunc status=none
