# Raw picture pairs for the two-source comparer and FFmpeg's measurements of
# them: UYVY packings of the metrics' CIF 4:2:2 pair, and a 200-picture
# 64x48 4:2:0 pair (testsrc2 against its MPEG-2 decode) with its psnr log and
# FFmpeg's picture count. Run by scripts/make-fixtures in testdata/ with FF
# and BX set, after 50-metrics.sh.

mkdir -p sablemere
cd sablemere

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Packed from the planar 4:2:2 files, so both hold the same samples.
for side in ref dist; do
  $FF -f rawvideo -pix_fmt yuv422p -s 352x288 -i "../metrics/cif422_${side}.yuv" $BX -pix_fmt uyvy422 \
      -f rawvideo "cif422_${side}.uyvy"
done

$FF -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 200 $BX -pix_fmt yuv420p -f rawvideo small420_ref.yuv
$FF -f rawvideo -pix_fmt yuv420p -s 64x48 -i small420_ref.yuv $BX -c:v mpeg2video -q:v 12 -g 12 \
    -f mpeg2video "$tmp/small420.m2v"
$FF -f mpegvideo -i "$tmp/small420.m2v" $BX -pix_fmt yuv420p -f rawvideo small420_dist.yuv
$FF -f rawvideo -pix_fmt yuv420p -s 64x48 -i small420_dist.yuv -f rawvideo -pix_fmt yuv420p -s 64x48 \
    -i small420_ref.yuv -lavfi "[0][1]psnr=stats_file=small420_psnr.log" -f null -
ffprobe -v error -f rawvideo -pixel_format yuv420p -video_size 64x48 -count_frames \
    -show_entries stream=nb_read_frames -of csv=p=0 small420_dist.yuv > small420_dist.count
