# I- and P-pictures for the engine's picture decoding (mpeg4dec/engine/vop):
# intra quantisers with and without AC prediction, MPEG quantisation with
# custom matrices, four vectors with RD decisions, fast motion whose vectors
# leave the picture, an odd picture size, and H.263 at every standard size
# with and without GOB headers. Each gets the picture oracles of the engine
# (FILE.framemd5, FILE.pict.txt) and the macroblock types and quantisers
# FFmpeg reports (FILE.mbinfo.txt); the P streams also the vectors libavcodec
# exports (FILE.mvs.csv, written by bench/m4v_mvs_oracle, built here).

P420="-pix_fmt yuv420p"
SRC="-f lavfi -i testsrc2=size=352x288:rate=25,scroll=h=0.003:v=0.002"
root=$(cd .. && pwd)
cmake --build "$root/build" --target m4v_mvs_oracle >/dev/null
MVS="$root/build/bin/m4v_mvs_oracle"

picture_oracles() {
  oracle_streams "$1"
  oracle_pict "$1"
  oracle_framemd5 "$1" yuv420p
  oracle_mbinfo "$1"
}

# Intra only, CIF: one picture at quantiser 1 (large), two at the others.
for q in 1 3 8 31; do
  n=2; [ $q = 1 ] && n=1
  $FF $SRC -frames:v $n $P420 -c:v mpeg4 -g 1 -qscale:v $q $BX -f m4v m4d_intra_q${q}_plain.m4v
  $FF $SRC -frames:v $n $P420 -c:v mpeg4 -g 1 -qscale:v $q -flags +aic $BX -f m4v m4d_intra_q${q}_aic.m4v
  picture_oracles m4d_intra_q${q}_plain.m4v
  picture_oracles m4d_intra_q${q}_aic.m4v
done

# MPEG quantisation with custom intra and inter matrices, I and P.
INTRA_MATRIX=$(seq -s, 8 71)
INTER_MATRIX=$(for i in $(seq 0 63); do echo $((16 + i % 8 + i / 8)); done | paste -sd,)
$FF $SRC -frames:v 6 $P420 -c:v mpeg4 -bf 0 -g 12 -qscale:v 4 -mpeg_quant 1 -intra_matrix "$INTRA_MATRIX" \
  -inter_matrix "$INTER_MATRIX" $BX -f m4v m4d_mpeg_quant.m4v
# Four vectors with rate-distortion decisions and quantiser changes.
$FF $SRC -frames:v 8 $P420 -c:v mpeg4 -bf 0 -g 12 -b:v 1M -lumi_mask 0.3 -p_mask 0.3 -flags +mv4 -mbd rd \
  $BX -f m4v m4d_mv4_rd.m4v
# Fast motion: vectors reach past the picture's edges.
$FF -f lavfi -i "testsrc2=size=352x288:rate=25,scroll=h=0.04:v=0.03" -frames:v 8 $P420 -c:v mpeg4 -bf 0 -g 12 \
  -qscale:v 5 $BX -f m4v m4d_fast_motion.m4v
# A size that is not whole macroblocks.
$FF -f lavfi -i "testsrc2=size=358x262:rate=25,scroll=h=0.01:v=0.01" -frames:v 6 $P420 -c:v mpeg4 -bf 0 -g 12 \
  -qscale:v 5 $BX -f m4v m4d_odd_358x262.m4v
for f in m4d_mpeg_quant.m4v m4d_mv4_rd.m4v m4d_fast_motion.m4v m4d_odd_358x262.m4v; do
  picture_oracles $f
  "$MVS" $f >$f.mvs.csv
done
# The default path of libavcodec (no bit-exact flag) for the MPEG-quantised stream.
ffmpeg -hide_banner -loglevel error -nostdin -cpuflags 0 -threads 1 -idct simple -i m4d_mpeg_quant.m4v \
  -map 0:v:0 -fps_mode passthrough -pix_fmt yuv420p -f framemd5 - >m4d_mpeg_quant.m4v.default.framemd5

# H.263 at the five standard sizes, an I and a P picture each, with and
# without a GOB header on every GOB.
for size in 128x96:sqcif 176x144:qcif 352x288:cif 704x576:4cif 1408x1152:16cif; do
  dims=${size%%:*}; name=${size##*:}
  $FF -f lavfi -i "testsrc2=size=$dims:rate=25,scroll=h=0.01:v=0.01" -frames:v 2 $P420 -c:v h263 -g 12 -qscale:v 6 \
    $BX -f h263 m4d_h263_${name}_2.263
  $FF -f lavfi -i "testsrc2=size=$dims:rate=25,scroll=h=0.01:v=0.01" -frames:v 2 $P420 -c:v h263 -g 12 -qscale:v 6 \
    -ps 300 $BX -f h263 m4d_h263_${name}_2_gob.263
  for f in m4d_h263_${name}_2.263 m4d_h263_${name}_2_gob.263; do
    picture_oracles $f
    "$MVS" $f >$f.mvs.csv
  done
done

# Macroblock types and vectors of the streams made by the first decoder recipe.
for f in m4d_intra_q2.m4v m4d_intra_q31.m4v m4d_sp_ip.m4v m4d_packets.m4v m4d_h263_qcif_gob.263 \
         m4d_h263_sqcif.263 m4d_h263p_custom.263; do
  oracle_mbinfo $f
done
"$MVS" m4d_h263p_custom.263 >m4d_h263p_custom.263.mvs.csv
