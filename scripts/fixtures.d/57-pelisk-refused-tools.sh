# H.263+ whose pictures use a coding tool the MPEG-4 / H.263 decoder does
# not decode: FFmpeg's loop filter (-flags +loop) is the deblocking filter
# of Annex J, and nothing else is turned on with it (-debug pict: "+ LOOP").
# Advanced intra coding comes with modified quantisation in
# m4d_h263p_aic_mq.263 (recipe 30-mpeg4dec.sh).
$FF $V -frames:v 5 -pix_fmt yuv420p -c:v h263p -flags +loop $BX -f h263 es_h263p_loop.263
oracle_packets es_h263p_loop.263
oracle_streams es_h263p_loop.263
