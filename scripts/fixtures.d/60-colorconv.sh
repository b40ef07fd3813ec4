# Decoded pictures for the colour converter's comparison with libswscale.
# Runs in testdata/ after 10-streams.sh (see scripts/make-fixtures).

mkdir -p colorconv
# The first two pictures of es_mpeg4.m4v as FFmpeg decodes them, raw
# yuv420p (I420), 352×288.
$FF -i es_mpeg4.m4v -frames:v 2 $BX -pix_fmt yuv420p -f rawvideo colorconv/es_mpeg4_2pics.yuv
# The first two pictures of the interlaced es_mpeg4_interlaced.m4v (both
# coded as interlaced frames), raw yuv420p, 352×288: the deinterlacers'
# kept field against the field-sited conversion.
$FF -i es_mpeg4_interlaced.m4v -frames:v 2 $BX -pix_fmt yuv420p -f rawvideo colorconv/es_mpeg4_interlaced_2pics.yuv
