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

# The compressed pairs the comparer plays through its media graphs, and
# FFmpeg's PSNR of each pair (one decoding thread per input: -threads before
# an input applies to that input only).
cd ..
$FF -threads 1 -i mp4_h264_aac.mp4 -threads 1 -i ts_mpeg2_mp2.ts \
    -lavfi "[0:v][1:v]psnr=stats_file=sablemere/mp4_h264_vs_ts_mpeg2_psnr.log" -f null -
$FF -threads 1 -i mp4_mpeg4_aac.mp4 -threads 1 -i ts_h264_aac.ts \
    -lavfi "[0:v][1:v]psnr=stats_file=sablemere/mp4_mpeg4_vs_ts_h264_psnr.log" -f null -
cd sablemere

# A QCIF H.264 MP4: a second source whose size differs from the CIF first one.
$FF -f lavfi -i testsrc2=size=176x144:rate=25 -frames:v 5 $BX -pix_fmt yuv420p -c:v libx264 -f mp4 qcif_h264.mp4
oracle_streams qcif_h264.mp4
oracle_frames qcif_h264.mp4

# What the comparer must show after positioning its indexed MPEG sources and
# MP4 sources by picture: the MD5 of each picture as FFmpeg decodes it. The
# outside-decoder and Pelisk recipes make these; a run of this recipe alone
# makes the ones missing.
cd ..
for f in ts_mpeg2_mp2.ts ts_h264_aac.ts ps_mp2.vob mp4_h264_aac.mp4; do
  [ -s "$f.framemd5" ] || oracle_framemd5 "$f" yuv420p
done
