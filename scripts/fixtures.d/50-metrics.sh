# Picture pairs for the metric plug-ins and FFmpeg's own measurements of them
# (psnr and ssim stats files, msad values), which the metric tests compare with.
# Run by scripts/make-fixtures in testdata/ with FF and BX set.

mkdir -p metrics
cd metrics

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# make_pair NAME PIX_FMT FRAMES: NAME_ref.yuv (testsrc2) and NAME_dist.yuv
# (the same pictures through MPEG-2 at a coarse quantiser), CIF.
make_pair() {
  local name=$1 fmt=$2 frames=$3
  $FF -f lavfi -i testsrc2=size=352x288:rate=25 -frames:v "$frames" $BX -pix_fmt "$fmt" -f rawvideo "${name}_ref.yuv"
  $FF -f rawvideo -pix_fmt "$fmt" -s 352x288 -i "${name}_ref.yuv" $BX -c:v mpeg2video -q:v 12 -g 3 \
      -f mpeg2video "$tmp/$name.m2v"
  $FF -f mpegvideo -i "$tmp/$name.m2v" $BX -pix_fmt "$fmt" -f rawvideo "${name}_dist.yuv"
}

# measure NAME PIX_FMT: FFmpeg's per-frame psnr, ssim and msad of dist against ref.
measure() {
  local name=$1 fmt=$2
  local in=(-f rawvideo -pix_fmt "$fmt" -s 352x288 -i "${name}_dist.yuv" -f rawvideo -pix_fmt "$fmt" -s 352x288 -i "${name}_ref.yuv")
  $FF "${in[@]}" -lavfi "[0][1]psnr=stats_file=${name}_psnr.log" -f null -
  $FF "${in[@]}" -lavfi "[0][1]ssim=stats_file=${name}_ssim.log" -f null -
  $FF "${in[@]}" -lavfi "[0][1]msad,metadata=print:file=${name}_msad.log" -f null -
}

make_pair cif420 yuv420p 5
measure cif420 yuv420p
# Identical pictures: FFmpeg's SSIM of a picture with itself.
$FF -f rawvideo -pix_fmt yuv420p -s 352x288 -i cif420_ref.yuv -f rawvideo -pix_fmt yuv420p -s 352x288 -i cif420_ref.yuv \
    -lavfi "[0][1]ssim=stats_file=cif420_same_ssim.log" -f null -

make_pair cif422 yuv422p 3
measure cif422 yuv422p
